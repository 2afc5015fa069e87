#include "Support/SessionBus.h"

#include <fstream>

namespace desktop_test {

std::unique_ptr<SessionBus> SessionBus::start(const std::filesystem::path& folder,
                                              const std::vector<std::string>& runAs) {
    const std::optional<std::string> daemon = findProgram("dbus-daemon");
    if (!daemon) return nullptr;
    const std::filesystem::path config = folder / "session.conf";
    {
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir="
            << folder.string()
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        if (!out) return nullptr;
    }
    std::vector<std::string> argv = runAs;
    argv.insert(argv.end(), {*daemon, "--config-file=" + config.string(), "--nofork", "--nopidfile",
                             "--print-address=1"});
    auto process = BackgroundProgram::start(argv, {"PATH=/usr/bin:/bin"});
    if (!process) return nullptr;
    std::optional<std::string> address =
        process->readLine(BackgroundProgram::Stream::out, std::chrono::milliseconds(10000));
    if (!address || address->empty()) return nullptr;
    return std::make_unique<SessionBus>(std::move(process), std::move(*address));
}

}  // namespace desktop_test
