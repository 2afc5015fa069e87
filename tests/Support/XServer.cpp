#include "Support/XServer.h"

#include <cstdlib>

#include <cairo.h>

#include <filesystem>
#include <sstream>

#include "Support/TemporaryFolder.h"

namespace desktop_test {
namespace {

constexpr const char* kPath = "PATH=/usr/bin:/bin";

// The value of `KEY=value` in xdotool's --shell output.
std::optional<int> shellValue(const std::string& output, const std::string& key) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + "=", 0) != 0) continue;
        try {
            return std::stoi(line.substr(key.size() + 1));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> XServer::missingProgram() {
    for (const char* name : {"Xvfb", "xdotool", "import", "xprop"}) {
        if (!findProgram(name)) return name;
    }
    return std::nullopt;
}

std::unique_ptr<XServer> XServer::start() {
    const std::optional<std::string> xvfb = findProgram("Xvfb");
    if (!xvfb) return nullptr;
    // -displayfd: the server picks a free display and writes its number on that descriptor once it
    // accepts clients.
    auto server = BackgroundProgram::start(
        {*xvfb, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {kPath});
    if (!server) return nullptr;
    const std::optional<std::string> number =
        server->readLine(BackgroundProgram::Stream::out, std::chrono::milliseconds(20000));
    if (!number || number->empty() || number->find_first_not_of("0123456789") != std::string::npos) {
        return nullptr;
    }
    return std::make_unique<XServer>(std::move(server), ":" + *number);
}

std::vector<std::string> XServer::environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> environment{kPath, "DISPLAY=" + display_};
    // An instrumented build's programs keep the suppressions and options the test run was given.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

hardening::ChildResult XServer::run(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds timeout) const {
    hardening::ChildResult missing;
    missing.exitCode = 127;
    if (argv.empty()) return missing;
    const std::optional<std::string> program = findProgram(argv[0]);
    if (!program) return missing;
    std::vector<std::string> resolved = argv;
    resolved[0] = *program;
    hardening::ProgramOptions options;
    options.environment = environment({"HOME=/tmp"});
    options.timeout = timeout;
    return hardening::runProgram(resolved, options);
}

std::optional<std::string> XServer::findWindow(const std::string& className,
                                               std::chrono::milliseconds timeout) const {
    // --sync waits for ever: the timeout ends it.
    const auto result =
        run({"xdotool", "search", "--sync", "--onlyvisible", "--classname", className}, timeout);
    if (!result.exitedWith(0)) return std::nullopt;
    std::istringstream lines(result.out);
    std::string first;
    if (!std::getline(lines, first) || first.empty()) return std::nullopt;
    return first;
}

std::optional<WindowGeometry> XServer::geometry(const std::string& window) const {
    const auto result = run({"xdotool", "getwindowgeometry", "--shell", window});
    if (!result.exitedWith(0)) return std::nullopt;
    const auto x = shellValue(result.out, "X");
    const auto y = shellValue(result.out, "Y");
    const auto width = shellValue(result.out, "WIDTH");
    const auto height = shellValue(result.out, "HEIGHT");
    if (!x || !y || !width || !height) return std::nullopt;
    return WindowGeometry{*x, *y, *width, *height};
}

std::optional<std::string> XServer::property(const std::string& window, const std::string& name) const {
    const auto result = run({"xprop", "-id", window, name});
    if (!result.exitedWith(0)) return std::nullopt;
    return result.out;
}

bool XServer::click(const std::string& window, int x, int y) const {
    return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

bool XServer::xdotool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv).exitedWith(0);
}

std::optional<Screenshot> screenshotFromPNG(const std::string& file) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    std::optional<Screenshot> shot;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        const cairo_format_t format = cairo_image_surface_get_format(surface);
        if (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32) {
            Screenshot image;
            image.width = cairo_image_surface_get_width(surface);
            image.height = cairo_image_surface_get_height(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            for (int y = 0; y < image.height; ++y) {
                const auto* row =
                    reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
                for (int x = 0; x < image.width; ++x) {
                    image.pixels.push_back(row[x] | 0xff000000U);
                }
            }
            shot = std::move(image);
        }
    }
    cairo_surface_destroy(surface);
    return shot;
}

std::optional<Screenshot> XServer::screenshot(const std::string& window) const {
    const TemporaryFolder folder("xserver-screenshot");
    const std::string file = (folder.path() / "window.png").string();
    // png24: eight bits a channel, no palette, whatever the colours.
    if (!run({"import", "-window", window, "png24:" + file}).exitedWith(0)) return std::nullopt;
    return screenshotFromPNG(file);
}

}  // namespace desktop_test
