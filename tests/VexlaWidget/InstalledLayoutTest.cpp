// The program's policy is its own: installed in <prefix>/bin with its modules in <prefix>/lib, copied,
// linked to or started through a symbolic link, with whatever entitlements file lies beside it, it is
// confined as the build tree's copy is. Replaced while `run` goes on (as a package upgrade renames new
// files over the old), the host keeps starting the program it started from, and keeps drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Support/BackgroundProgram.h"
#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/ProgramModules.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kBinary = VEXLA_WIDGET_BINARY;

hardening::ChildResult run(const fs::path& binary, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{binary.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    hardening::ProgramOptions options;
    options.environment = host_process::hostEnvironment();
    options.timeout = 30s;
    return hardening::runProgram(argv, options);
}

// <folder>/bin/vexla-widget with its modules in <folder>/lib/vexla-widget/.
fs::path installInto(const fs::path& folder) {
    fs::create_directories(folder / "bin");
    const fs::path binary = folder / "bin" / "vexla-widget";
    fs::copy_file(kBinary, binary);
    ::testing::copyProgramModules(kBinary, folder / "bin");
    return binary;
}

// Entitlements that would open everything, planted where a program's files could be looked for.
void plantPermissiveEntitlements(const fs::path& binary, const std::string& exception) {
    const std::string text =
        "<plist><dict><key>com.apple.security.app-sandbox</key><false/>"
        "<key>com.apple.security.temporary-exception.files.home-relative-path.read-only</key>"
        "<array><string>" +
        exception + "</string></array></dict></plist>";
    const fs::path share = binary.parent_path().parent_path() / "share" / "vexla-widget";
    fs::create_directories(share);
    for (const fs::path& file : {binary.parent_path() / "VexlaWidget.entitlements",
                                 share / "Hostile.entitlements", share / "VexlaWidget.entitlements"}) {
        std::ofstream(file) << text;
        fs::permissions(file, fs::perms::all);
    }
}

// A new file renamed over `path`, as a package manager replaces what it upgrades.
void replaceByRename(const fs::path& path, const std::string& bytes, fs::perms permissions) {
    const fs::path staged = path.string() + ".new";
    std::ofstream(staged, std::ios::binary) << bytes;
    fs::permissions(staged, permissions);
    fs::rename(staged, path);
}

TEST(InstalledLayout, ConfinesTheSameWhereverItRunsAndWhateverLiesBesideIt) {
    const auto built = run(kBinary, {"describe"});
    ASSERT_TRUE(built.exitedWith(0)) << built.err;
    ASSERT_NE(built.out.find("\"sandbox\":\"landlock-abi-"), std::string::npos) << built.out;

    const TemporaryFolder prefix("installed-test");
    const fs::path installed = installInto(prefix.path() / "usr");
    const fs::path elsewhere = prefix.path() / "elsewhere";
    fs::create_directories(elsewhere / "bin");
    fs::create_hard_link(installed, elsewhere / "bin" / "hard-link");
    fs::create_symlink(installed, elsewhere / "bin" / "symbolic-link");
    const fs::path planted = installInto(prefix.path() / "planted");
    plantPermissiveEntitlements(planted, "/");
    const fs::path wholeHome = installInto(prefix.path() / "whole-home");
    plantPermissiveEntitlements(wholeHome, "/Library/../");

    const struct {
        const char* why;
        fs::path binary;
    } cases[] = {
        {"installed under a prefix", installed},
        {"a hard link elsewhere", elsewhere / "bin" / "hard-link"},
        {"started through a symbolic link", elsewhere / "bin" / "symbolic-link"},
        {"a copy with permissive entitlements planted beside it", planted},
        {"a copy with entitlements opening the home", wholeHome},
    };
    for (const auto& c : cases) {
        const auto described = run(c.binary, {"describe"});
        ASSERT_TRUE(described.exitedWith(0)) << c.why << ": " << described.err;
        EXPECT_EQ(described.out, built.out) << c.why;
        EXPECT_EQ(described.err, "") << c.why;
    }
}

TEST(InstalledLayout, ARunKeepsDrawingTheProgramItStartedFromAfterAnUpgradeReplacesIt) {
    const TemporaryFolder prefix("installed-test");
    const fs::path binary = installInto(prefix.path());
    const fs::path pictures = prefix.path() / "pictures";
    const fs::path marker = prefix.path() / "the-new-program-ran";
    auto loop = desktop_test::BackgroundProgram::start(
        {binary.string(), "run", "--out-dir", pictures.string()}, host_process::hostEnvironment());
    ASSERT_NE(loop, nullptr);
    using Stream = desktop_test::BackgroundProgram::Stream;
    // Each pass prints the paths of its two pictures.
    ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
    ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
    fs::remove(pictures / "small.png");

    // The upgrade: a new program and new copies of its modules, each renamed over the old.
    replaceByRename(binary, "#!/bin/sh\ntouch '" + marker.string() + "'\nexit 1\n", fs::perms::owner_all);
    const fs::path modules = foundation::moduleFolder(binary.parent_path(), binary.filename().string());
    for (const auto& entry : fs::directory_iterator(modules)) {
        if (entry.path().extension() != ".so") continue;
        replaceByRename(entry.path(), host_process::fileContents(entry.path()),
                        fs::perms::owner_read | fs::perms::owner_write);
    }
    ASSERT_TRUE(loop->signal(SIGHUP));
    ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
    ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
    ASSERT_TRUE(loop->signal(SIGTERM));
    ASSERT_TRUE(loop->wait(10s));

    EXPECT_FALSE(fs::exists(marker)) << "the host started the file now at the program's path";
    EXPECT_EQ(host_process::fileContents(pictures / "small.png").substr(0, 4), "\x89PNG");
    const std::string errors = loop->unread(Stream::err);
    EXPECT_EQ(errors.find("cannot"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("not in force"), std::string::npos) << errors;
}

}  // namespace
