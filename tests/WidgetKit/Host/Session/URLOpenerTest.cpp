// Opening links through the desktop's scheme handlers, with a handler of the test's own: a desktop
// entry whose command records its arguments. Each case runs in a child process, whose base
// directories are set before its first use of GIO (which caches what it found for the process).

#include "WidgetKit/Host/Session/URLOpener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/TemporaryFolder.h"

namespace widgetkit {
namespace {

using std::chrono::milliseconds;

class URLOpenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto& root = folder_.path();
        std::filesystem::create_directories(root / "data" / "applications");
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "empty");
        // The handler's arguments, each ended by a NUL, after their count.
        {
            std::ofstream script(recorder());
            script << "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> '" << record().string() << "'\n";
        }
        std::filesystem::permissions(recorder(), std::filesystem::perms::owner_all);
        std::ofstream(root / "data" / "applications" / "recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder().string()
            << " %u\nMimeType=x-scheme-handler/vexlamac;\n";
        std::ofstream(root / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/vexlamac=recorder.desktop\n";
    }

    [[nodiscard]] std::filesystem::path recorder() const { return folder_.path() / "recorder"; }
    [[nodiscard]] std::filesystem::path record() const { return folder_.path() / "record"; }
    [[nodiscard]] std::filesystem::path marker() const { return folder_.path() / "ran"; }

    // openURL's answer in a child that sees only the test's handler: "opened" or the message.
    [[nodiscard]] std::string open(const std::string& url) const {
        const auto& root = folder_.path();
        const auto result = hardening::runInChild(
            [&] {
                setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
                setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
                setenv("XDG_DATA_DIRS", (root / "empty").c_str(), 1);
                setenv("XDG_CONFIG_DIRS", (root / "empty").c_str(), 1);
                setenv("XDG_CURRENT_DESKTOP", "", 1);
                const auto failure = openURL(url);
                return failure
                           ? failure->message + " [" + std::to_string(static_cast<int>(failure->kind)) + "]"
                           : std::string("opened");
            },
            milliseconds(20000));
        return result.exitedWith(0) ? result.out : "the child failed: " + result.err;
    }

    // The record once it holds `size` bytes, for a bounded time: the handler runs on its own.
    [[nodiscard]] std::string recorded(std::size_t size) const {
        std::string text;
        for (int attempt = 0; attempt < 200; ++attempt) {
            text = host_process::fileContents(record());
            if (text.size() >= size) break;
            std::this_thread::sleep_for(milliseconds(50));
        }
        return text;
    }

    TemporaryFolder folder_{"url-opener"};
};

TEST_F(URLOpenerTest, TheHandlerGetsTheURLAsOneArgumentByteForByte) {
    const std::string ran = marker().string();
    const std::vector<std::string> urls = {
        "vexlamac://open/health",
        "vexlamac://clean?from=widget&size=large#top",
        "VexlaMac://Open/Health",  // schemes are case-insensitive
        "vexlamac:opaque path with spaces",
        "vexlamac://x'\"\\ quotes and a backslash",
        "vexlamac://$(touch " + ran + ")`touch " + ran + "`;touch " + ran + "|touch " + ran + "&&touch " +
            ran,
        "vexlamac://a\nb\ttab",
        "vexlamac://%24%28percent%29 %u %f %%",
        "vexlamac://gr\xc3\xbc\xc3\x9f"
        "e/\xe2\x9c\x93",
        "vexlamac:-not-an-option",
    };
    std::string expected;
    for (const std::string& url : urls) {
        EXPECT_EQ(open(url), "opened") << url;
        expected += std::string("1\0", 2) + url + std::string(1, '\0');
        // One at a time, so that the record's order is the URLs'.
        EXPECT_EQ(recorded(expected.size()), expected) << url;
    }
    EXPECT_FALSE(std::filesystem::exists(marker())) << "a URL ran a command";
}

TEST_F(URLOpenerTest, SaysWhyALinkWasNotOpened) {
    const std::string noApplication =
        " [" + std::to_string(static_cast<int>(URLOpenFailure::Kind::noApplication)) + "]";
    const std::string notAURL = " [" + std::to_string(static_cast<int>(URLOpenFailure::Kind::notAURL)) + "]";
    const struct {
        std::string url;
        std::string message;
    } cases[] = {
        {"vexlaother://open", "no application opens 'vexlaother:' links" + noApplication},
        {"VexlaOther:x", "no application opens 'vexlaother:' links" + noApplication},
        {"", "the link is no URL: it does not start with a scheme" + notAURL},
        {"open/health", "the link is no URL: it does not start with a scheme" + notAURL},
        {":vexlamac", "the link is no URL: it does not start with a scheme" + notAURL},
        {"1vexlamac:x", "the link is no URL: it does not start with a scheme" + notAURL},
        {"vexla mac:x", "the link is no URL: it does not start with a scheme" + notAURL},
        {"-vexlamac:x", "the link is no URL: it does not start with a scheme" + notAURL},
        {"vexl\xc3\xa4mac:x", "the link is no URL: it does not start with a scheme" + notAURL},
        {std::string("vexlamac://a\0b", 14), "a URL cannot hold a NUL character" + notAURL},
    };
    for (const auto& entry : cases) EXPECT_EQ(open(entry.url), entry.message) << entry.url;
    EXPECT_FALSE(std::filesystem::exists(record()));
}

}  // namespace
}  // namespace widgetkit
