/*
 * Checks how a property list becomes a SandboxEntitlements value, and how an exception path
 * becomes a path below the home folder. The shipped file is read from the source tree, so a change
 * to what the widget asks for fails here, while documents built in memory cover the parser's edge
 * cases. In both tables std::nullopt means refused input, as distinct from a valid but empty
 * result.
 */
#include "WidgetKit/Sandbox/SandboxEntitlements.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/FileIO.h"

namespace {

using widgetkit::SandboxEntitlements;

std::string plist(const std::string& dictBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + dictBody +
           "\n</dict>\n</plist>\n";
}

const std::string kSandboxTrue = "<key>com.apple.security.app-sandbox</key><true/>";
const std::string kExceptionKey =
    "<key>com.apple.security.temporary-exception.files.home-relative-path.read-only</key>";

TEST(SandboxEntitlementsTest, TheShippedEntitlementsAskForTheSandboxWithOneReadOnlyException) {
    const auto bytes = foundation::readWholeFile(std::filesystem::path(VEXLA_SOURCE_DIR) /
                                                 "VexlaWidget/VexlaWidget.entitlements");
    ASSERT_TRUE(bytes.has_value());
    const auto entitlements = SandboxEntitlements::fromPropertyList(*bytes);
    ASSERT_TRUE(entitlements.has_value());
    EXPECT_TRUE(entitlements->appSandbox);
    // The whole list is compared, so a second path or a lost trailing slash fails.
    EXPECT_EQ(entitlements->homeRelativeReadOnlyPaths,
              std::vector<std::string>{"/Library/Application Support/Vexla/"});
}

TEST(SandboxEntitlementsTest, ReadsTheTwoKeysAndRejectsWrongTypes) {
    const struct {
        const char* why;
        // The malformed case keeps 60 characters: 38 of XML declaration, a newline and the 21 of
        // the opening plist tag, so the dictionary never begins.
        std::string document;
        // Absent keys give false and no paths, whereas a known key with a value of the wrong type
        // refuses the whole document.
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
        // Paths compare element by element and a trailing slash counts as an empty last element,
        // so the first case also proves that the slash is dropped. "/" gives an empty path, not
        // std::nullopt.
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

}  // namespace
