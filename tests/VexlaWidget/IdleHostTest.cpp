// The host between passes: its extension has ended, and nothing starts another pass until something
// changes. The widget's entry is dated a moment after its pass asked (after the read and the probe),
// which must not make the host pass again when that moment comes.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/BackgroundProgram.h"
#include "Support/HostProcess.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Stream = desktop_test::BackgroundProgram::Stream;

// The children of every thread of a process.
std::vector<std::string> childrenOf(pid_t pid) {
    std::vector<std::string> children;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream list(task.path() / "children");
        for (std::string child; list >> child;) children.push_back(child);
    }
    return children;
}

TEST(IdleHost, OnePassThenNoExtensionAndNoPassUntilSomethingChanges) {
    const TemporaryFolder pictures("idle-host");
    auto loop = desktop_test::BackgroundProgram::start(
        {VEXLA_WIDGET_BINARY, "run", "--out-dir", pictures.path().string()}, host_process::hostEnvironment());
    ASSERT_NE(loop, nullptr);
    // The first pass: its two pictures.
    ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
    ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
    // Its entry comes due meanwhile; a host that passed again would print more pictures.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(childrenOf(loop->pid()), std::vector<std::string>{}) << "the pass's extension is still running";
    EXPECT_FALSE(loop->readLine(Stream::out, 100ms)) << "a pass without anything changed";
    // A reload is a change: one more pass, and again no extension left once it is shown.
    ASSERT_TRUE(loop->signal(SIGHUP));
    ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
    ASSERT_TRUE(loop->readLine(Stream::out, 20s)) << loop->unread(Stream::err);
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(loop->readLine(Stream::out, 100ms));
    EXPECT_EQ(childrenOf(loop->pid()), std::vector<std::string>{});
    ASSERT_TRUE(loop->signal(SIGTERM));
    EXPECT_TRUE(loop->wait(10s));
}

}  // namespace
