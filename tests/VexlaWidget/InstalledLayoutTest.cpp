// The program as installed: in <prefix>/bin with its entitlements in <prefix>/share/vexla-widget/ it is
// confined as the build tree's copy (entitlements beside it) is; with none anywhere it says so once
// per command, however many extensions the command starts, and goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "Support/BackgroundProgram.h"
#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/ProgramModules.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kBinary = VEXLA_WIDGET_BINARY;
constexpr std::string_view kNote = "no entitlements file beside the executable or in ";

hardening::ChildResult run(const fs::path& binary, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{binary.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    hardening::ProgramOptions options;
    options.environment = host_process::hostEnvironment();
    options.timeout = 30s;
    return hardening::runProgram(argv, options);
}

std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// <folder>/bin/vexla-widget with its modules in <folder>/lib/vexla-widget/, and the entitlements in
// <folder>/share/vexla-widget/ when asked.
fs::path installInto(const fs::path& folder, bool withEntitlements) {
    fs::create_directories(folder / "bin");
    const fs::path binary = folder / "bin" / "vexla-widget";
    fs::copy_file(kBinary, binary);
    ::testing::copyProgramModules(kBinary, folder / "bin");
    if (withEntitlements) {
        fs::create_directories(folder / "share" / "vexla-widget");
        fs::copy_file(kBinary.parent_path() / "VexlaWidget.entitlements",
                      folder / "share" / "vexla-widget" / "VexlaWidget.entitlements");
    }
    return binary;
}

TEST(InstalledLayout, EntitlementsUnderShareConfineAsThoseBesideTheBinary) {
    const TemporaryFolder prefix("installed-test");
    const fs::path binary = installInto(prefix.path(), true);
    const auto built = run(kBinary, {"describe"});
    const auto installed = run(binary, {"describe"});
    ASSERT_TRUE(installed.exitedWith(0)) << installed.err;
    EXPECT_EQ(installed.out, built.out);
    EXPECT_EQ(installed.err, "");
}

TEST(InstalledLayout, MissingEntitlementsAreToldOncePerCommand) {
    const TemporaryFolder prefix("installed-test");
    const fs::path binary = installInto(prefix.path(), false);
    const std::string note = std::string(kNote) + (prefix.path() / "share" / "vexla-widget").string() +
                             ": the widget runs without its file confinement\n";

    const auto described = run(binary, {"describe"});
    ASSERT_TRUE(described.exitedWith(0)) << described.err;
    EXPECT_EQ(described.err, "vexla-widget: " + note);
    EXPECT_NE(described.out.find("\"sandbox\":\"seccomp\""), std::string::npos) << described.out;

    // Nothing is said where no extension starts.
    const auto help = run(binary, {"--help"});
    EXPECT_EQ(help.err, "");

    // Two passes of the host loop, each with an extension of its own: one note.
    const fs::path pictures = prefix.path() / "pictures";
    auto loop = desktop_test::BackgroundProgram::start(
        {binary.string(), "run", "--out-dir", pictures.string()}, host_process::hostEnvironment());
    ASSERT_NE(loop, nullptr);
    using Stream = desktop_test::BackgroundProgram::Stream;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // Each pass prints the paths of its two pictures.
        ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
        ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
        if (pass == 0) {
            ASSERT_TRUE(loop->signal(SIGHUP));
        }
    }
    ASSERT_TRUE(loop->signal(SIGTERM));
    ASSERT_TRUE(loop->wait(10s));
    std::string errors;
    while (const auto line = loop->readLine(Stream::err, 100ms)) errors += *line + '\n';
    errors += loop->unread(Stream::err);
    EXPECT_EQ(occurrences(errors, kNote), 1U) << errors;
}

}  // namespace
