#include "Foundation/LocalizedString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using foundation::FormatArgument;

TEST(LocalizedString, KeyIsItsOwnFallback) {
    // No catalogue is installed for the tests, so every key answers with its own wording.
    for (const char* key : {"Excellent", "Needs a tune-up", "%@ free", "Ümlaut ✓"}) {
        EXPECT_EQ(foundation::localizedString(key), key);
    }
    EXPECT_EQ(foundation::localizedString(""), "");  // not the catalogue header
    const std::string withNul("before\0after", 12);
    EXPECT_EQ(foundation::localizedString(withNul), withNul);
}

TEST(LocalizedString, TheApplicationNamesItsTextDomainOnce) {
    // Before the application names its domain, every key stands for itself.
    EXPECT_EQ(foundation::localizedString("Good"), "Good");
    for (const std::string_view unusable : {std::string_view(""), std::string_view("a/b"),
                                            std::string_view("a\0b", 3), std::string_view("../x")}) {
        EXPECT_FALSE(foundation::setMainBundleTextDomain(unusable)) << unusable;
    }
    EXPECT_TRUE(foundation::setMainBundleTextDomain("foundation-tests"));
    EXPECT_FALSE(foundation::setMainBundleTextDomain("another"));  // only the first counts
    // No catalogue is installed under that domain: the keys still answer for themselves.
    EXPECT_EQ(foundation::localizedString("Good"), "Good");
    EXPECT_EQ(foundation::localizedFormat("%lld free", {std::int64_t{3}}), "3 free");
}

TEST(LocalizedString, PluralsWithoutATranslationFollowTheEnglishRule) {
    struct Case {
        std::uint64_t count;
        const char* text;
    };
    const Case cases[] = {{0, "bytes"}, {1, "byte"}, {2, "bytes"}, {999, "bytes"}, {UINT64_MAX, "bytes"}};
    for (const Case& c : cases) {
        EXPECT_EQ(foundation::localizedPlural("byte", "bytes", c.count), c.text) << c.count;
    }
    // Keys gettext cannot take whole stand for themselves, as in localizedString.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(foundation::localizedPlural(withNul, "many", 1), withNul);
    EXPECT_EQ(foundation::localizedPlural("one", withNul, 2), withNul);
    EXPECT_EQ(foundation::localizedPlural("", "none", 2), "none");
}

TEST(LocalizedString, FormatsPlaceholders) {
    struct Case {
        const char* format;
        std::vector<FormatArgument> args;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"%@ free", {std::string("128 GB")}, "128 GB free"},
        {"%lld issues", {std::int64_t{3}}, "3 issues"},
        {"%lld of %@",
         {std::int64_t{-9223372036854775807 - 1}, std::string("x")},
         "-9223372036854775808 of x"},
        {"%2$@ before %1$@", {std::string("one"), std::string("two")}, "two before one"},
        {"%1$lld and %1$lld", {std::int64_t{7}}, "7 and 7"},
        {"100%% sure", {}, "100% sure"},
        {"%@ and %@", {std::string("a")}, "a and %@"},  // a missing argument leaves the placeholder
        {"%3$@", {std::string("a")}, "%3$@"},
        {"%lld", {std::string("text")}, "text"},  // an argument of the other kind is written as itself
        {"%@", {std::int64_t{5}}, "5"},
        {"50% off %d %", {}, "50% off %d %"},  // unknown conversions are kept
        {"%0$@ %ll", {std::string("a")}, "%0$@ %ll"},
        {"no placeholders", {std::string("unused")}, "no placeholders"},
        {"%@", {std::string("%@ %lld")}, "%@ %lld"},  // arguments are not formatted again
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foundation::localizedFormat(c.format, c.args), c.text) << c.format;
    }
}

TEST(LocalizedString, SafeFromManyThreads) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([] {
            for (int k = 0; k < 500; ++k) {
                EXPECT_EQ(foundation::localizedString("Good"), "Good");
                EXPECT_EQ(foundation::localizedFormat("%lld%%", {std::int64_t{k}}), std::to_string(k) + "%");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace
