#include "WidgetKit/Sandbox.h"
#include "WidgetKit/SandboxEntitlements.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using widgetkit::SandboxAccess;
using widgetkit::SandboxEntitlements;
using widgetkit::SandboxRule;

std::string plist(const std::string& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + dictBody +
           "\n</dict>\n</plist>\n";
}

const std::string kSandboxTrue = "<key>com.apple.security.app-sandbox</key><true/>";
const std::string kExceptionKey =
    "<key>com.apple.security.temporary-exception.files.home-relative-path.read-only</key>";

TEST(SandboxEntitlementsTest, TheShippedEntitlementsAskForTheSandboxWithOneReadOnlyException) {
    const auto entitlements = SandboxEntitlements::read(std::filesystem::path(VEXLA_SOURCE_DIR) /
                                                        "VexlaWidget/VexlaWidget.entitlements");
    ASSERT_TRUE(entitlements.has_value());
    EXPECT_TRUE(entitlements->appSandbox);
    EXPECT_EQ(entitlements->homeRelativeReadOnlyPaths,
              std::vector<std::string>{"/Library/Application Support/Vexla/"});
}

TEST(SandboxEntitlementsTest, ReadsTheTwoKeysAndRejectsWrongTypes) {
    const struct {
        const char* why;
        std::string document;
        std::optional<SandboxEntitlements> expected;
    } cases[] = {
        {"both keys",
         plist(kSandboxTrue + kExceptionKey + "<array><string>/A/</string><string>/B</string></array>"),
         SandboxEntitlements{true, {"/A/", "/B"}}},
        {"sandbox false", plist("<key>com.apple.security.app-sandbox</key><false/>"),
         SandboxEntitlements{false, {}}},
        {"no keys", plist(""), SandboxEntitlements{false, {}}},
        {"unknown keys ignored", plist(kSandboxTrue + "<key>com.apple.security.network.client</key><true/>"),
         SandboxEntitlements{true, {}}},
        {"sandbox as string", plist("<key>com.apple.security.app-sandbox</key><string>true</string>"),
         std::nullopt},
        {"exception not an array", plist(kSandboxTrue + kExceptionKey + "<string>/A/</string>"),
         std::nullopt},
        {"exception item not a string", plist(kSandboxTrue + kExceptionKey + "<array><true/></array>"),
         std::nullopt},
        {"root not a dictionary", "<plist><array/></plist>", std::nullopt},
        {"malformed", plist(kSandboxTrue).substr(0, 60), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SandboxEntitlements::fromPropertyList(c.document), c.expected) << c.why;
    }
}

TEST(SandboxEntitlementsTest, HomeRelativePathsStayInsideTheHome) {
    const struct {
        const char* path;
        std::optional<std::filesystem::path> expected;
    } cases[] = {
        {"/Library/Application Support/Vexla/", "Library/Application Support/Vexla"},
        {"/Library//./Vexla", "Library/Vexla"},
        {"/", std::filesystem::path()},
        {"Library/Vexla", std::nullopt},
        {"/../etc", std::nullopt},
        {"/Library/../../etc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(widgetkit::homeRelativeSubpath(c.path), c.expected) << c.path;
    }
}

TEST(SandboxPolicyTest, GrantsReadingOnlyAndWritingOnlyTheNamedOutput) {
    const SandboxEntitlements entitlements{true, {"/Library/Application Support/Vexla/", "/../escape"}};
    const auto policy = widgetkit::sandboxPolicy(entitlements, "/home/u", "/opt/vexla/bin", {});
    ASSERT_FALSE(policy.rules.empty());
    for (const auto& rule : policy.rules) {
        EXPECT_TRUE(rule.access == SandboxAccess::read || rule.access == SandboxAccess::readFiles)
            << rule.base << " " << rule.beneath;
        EXPECT_TRUE(rule.base.is_absolute()) << rule.base;
        // Under the home folder nothing is followed through symbolic links, and nothing but the
        // exception and the user's font files is readable.
        if (rule.base == "/home/u") {
            EXPECT_FALSE(rule.beneath.empty());
        }
    }
    const SandboxRule exception{SandboxAccess::read, "/home/u", "Library/Application Support/Vexla"};
    EXPECT_EQ(std::count(policy.rules.begin(), policy.rules.end(), exception), 1);
    const auto homeRules =
        std::count_if(policy.rules.begin(), policy.rules.end(), [](const SandboxRule& rule) {
            return rule.base == "/home/u" && !rule.beneath.string().starts_with(".");
        });
    EXPECT_EQ(homeRules, 1) << "only the exception outside the user's font and cache folders";
    EXPECT_EQ(std::count_if(policy.rules.begin(), policy.rules.end(),
                            [](const SandboxRule& rule) { return rule.base == "/"; }),
              0);

    const auto withOutput =
        widgetkit::sandboxPolicy(entitlements, "/home/u", "/opt/vexla/bin", {{"/tmp/out"}, {"/tmp/one.png"}});
    ASSERT_EQ(withOutput.rules.size(), policy.rules.size() + 2);
    EXPECT_EQ(withOutput.rules[withOutput.rules.size() - 2],
              (SandboxRule{SandboxAccess::writeFolder, "/tmp/out", {}}));
    EXPECT_EQ(withOutput.rules.back(), (SandboxRule{SandboxAccess::writeFile, "/tmp/one.png", {}}));
}

TEST(SandboxEntitlementsTest, TravelBesideTheExecutable) {
    char pattern[] = "/tmp/vexla-entitlements-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    std::ofstream(folder / "vexla-widget") << "binary";
    EXPECT_TRUE(widgetkit::entitlementsFilesIn(folder).empty());
    std::ofstream(folder / "VexlaWidget.entitlements") << "x";
    EXPECT_EQ(widgetkit::entitlementsFilesIn(folder),
              std::vector<std::filesystem::path>{folder / "VexlaWidget.entitlements"});
    std::ofstream(folder / "Other.entitlements") << "x";
    EXPECT_EQ(widgetkit::entitlementsFilesIn(folder).size(), 2u);
    EXPECT_TRUE(widgetkit::entitlementsFilesIn(folder / "missing").empty());
    std::filesystem::remove_all(folder);
}

TEST(SandboxStatusTest, DescribesItself) {
    EXPECT_EQ(widgetkit::SandboxStatus{}.description(), "none");
    EXPECT_FALSE(widgetkit::SandboxStatus{}.inForce());
    EXPECT_EQ(widgetkit::SandboxStatus{7}.description(), "landlock-abi-7");
    EXPECT_TRUE(widgetkit::SandboxStatus{7}.inForce());
}

}  // namespace
