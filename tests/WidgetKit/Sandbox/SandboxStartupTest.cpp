/*
 * Applies the extension's confinement for real and observes what remains possible afterwards. Each
 * case forks a child that enters the sandbox, tries to create a file and a socket, and returns one
 * line of text, which the parent compares with a line built from the case. The expected status
 * depends on the running kernel, so it is worked out from the Landlock version found at run time.
 */
#include "WidgetKit/Sandbox/SandboxStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"
#include "WidgetKit/Sandbox/Landlock.h"
#include "WidgetKit/Sandbox/SignedEntitlements.h"

namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SandboxStartupTest, FindsTheExecutablesFolder) {
    const auto folder = widgetkit::executableFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
}

// The extension's confinement in a forked child, from the entitlements signed into a program: its
// status, whether it said anything, and whether it could then make a file in a folder anyone may
// write to, and a socket.
TEST(SandboxStartupTest, TheExtensionWritesNowhereAndKeepsTheFilterWhateverItsEntitlementsSay) {
    const auto abi = widgetkit::landlock::kernelABI();
    // A kernel newer than the code knows is reported as the highest known version: a kernel at 7
    // with 5 known gives landlock-abi-5+seccomp.
    const std::string confined =
        abi ? "landlock-abi-" + std::to_string(std::min(*abi, widgetkit::landlock::kHighestKnownABI)) +
                  "+seccomp"
            : "seccomp";
    const fs::path shipped = fs::path(VEXLA_SOURCE_DIR) / "VexlaWidget/VexlaWidget.entitlements";
    const struct {
        // Absent and unparseable text differ: the first leaves only the system-call filter, the
        // second gets the same confinement as the shipped entitlements.
        const char* why;
        std::optional<std::string> entitlements;  // the signed text, if any
        std::string status;
    } cases[] = {
        {"the shipped entitlements", readBytes(shipped), confined},
        {"no entitlements", std::nullopt, "seccomp"},
        {"entitlements without the sandbox",
         "<plist><dict><key>com.apple.security.app-sandbox</key><false/></dict></plist>", "seccomp"},
        {"unreadable entitlements", "x", confined},
    };
    for (const auto& c : cases) {
        const TemporaryFolder executableFolder("vexla-extension-bin");
        const TemporaryFolder writable("vexla-extension-out");
        // With the mode wide open, an EACCES below cannot come from ordinary file permissions.
        fs::permissions(writable.path(), fs::perms::all);
        // Neither Landlock nor seccomp can be lifted once applied, so each case needs a process of
        // its own.
        const auto child = hardening::runInChild(
            [&] {
                const auto outcome = widgetkit::enterExtensionSandbox(
                    widgetkit::obeyedEntitlements(c.entitlements), {executableFolder.path(), std::nullopt});
                const int file =
                    open((writable.path() / "made").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                // errno is saved before the socket call can overwrite it.
                const int fileError = file < 0 ? errno : 0;
                const int socketError = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) < 0 ? errno : 0;
                std::ostringstream out;
                out << outcome.status.description() << " " << outcome.message.has_value() << " " << fileError
                    << " " << socketError;
                return out.str();
            },
            std::chrono::seconds(20));
        ASSERT_TRUE(child.exitedWith(0)) << c.why << ": " << child.err;
        // Without Landlock, confined is itself "seccomp", so every case then expects the file to
        // be made.
        const bool filesConfined = c.status != "seccomp";
        std::ostringstream expected;
        // A kernel without Landlock is the host's to say, once.
        expected << c.status << " " << false << " " << (filesConfined ? EACCES : 0) << " " << EPERM;
        EXPECT_EQ(child.out, expected.str()) << c.why;
    }
}

}  // namespace
