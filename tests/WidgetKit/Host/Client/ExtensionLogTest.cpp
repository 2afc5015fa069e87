// The extension's standard error as the host relays it: line by line, cleaned, bounded in length
// and in rate, whatever pieces the pipe hands over.
#include "WidgetKit/Host/Client/ExtensionLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using widgetkit::ExtensionLog;
using namespace std::chrono_literals;

struct Relayed {
    std::vector<std::string> lines;
    ExtensionLog log{[this](std::string_view line) { lines.emplace_back(line); }};
};

TEST(ExtensionLog, RelaysWholeLinesCleanedWhateverThePieces) {
    Relayed relayed;
    const auto now = ExtensionLog::Clock::now();
    for (const std::string_view piece :
         {"first li", "ne\nsecond\n\x1b]0;title\x07", "\xe2\x80\xae", "rtl", "\nlast"}) {
        relayed.log.take(piece, now);
    }
    relayed.log.finish(now);
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(relayed.lines, (std::vector<std::string>{
                                 "first line", "second",
                                 replacement + "]0;title" + replacement + replacement + "rtl", "last"}));
}

TEST(ExtensionLog, ALineWithoutEndIsCutAndCostsNoMoreThanItsBound) {
    Relayed relayed;
    const auto now = ExtensionLog::Clock::now();
    const std::string chunk(4096, 'x');
    for (int i = 0; i < 1000; ++i) relayed.log.take(chunk, now);
    relayed.log.take("\nnext\n", now);
    ASSERT_EQ(relayed.lines.size(), 2U);
    EXPECT_LE(relayed.lines[0].size(), ExtensionLog::kMaximumLineBytes);
    EXPECT_TRUE(relayed.lines[0].ends_with("\xE2\x80\xA6")) << "cut with an ellipsis";
    EXPECT_EQ(relayed.lines[1], "next");
}

TEST(ExtensionLog, AFloodIsDroppedPastItsBurstAndCountedOnce) {
    Relayed relayed;
    const auto start = ExtensionLog::Clock::now();
    for (int i = 0; i < 10'000; ++i) relayed.log.take("spam\n", start);
    ASSERT_EQ(relayed.lines.size(), static_cast<std::size_t>(ExtensionLog::kBurstLines));
    // A second later the allowance has grown back by a few lines; the count of the dropped comes first.
    relayed.log.take("later\n", start + 1s);
    ASSERT_EQ(relayed.lines.size(), static_cast<std::size_t>(ExtensionLog::kBurstLines) + 2);
    EXPECT_NE(
        relayed.lines[ExtensionLog::kBurstLines].find(std::to_string(10'000 - ExtensionLog::kBurstLines)),
        std::string::npos)
        << relayed.lines[ExtensionLog::kBurstLines];
    EXPECT_EQ(relayed.lines.back(), "later");
}

}  // namespace
