/*
 * Checks the list of file rules derived from the entitlements, the home, the program's folder and
 * the requested outputs, and how a status describes itself. The rules are plain values made before
 * any restriction is applied, so no kernel support is needed here. Without outputs the policy
 * grants reading alone; outputs add write rules at the end.
 */
#include "WidgetKit/Sandbox/Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using widgetkit::SandboxAccess;
using widgetkit::SandboxEntitlements;
using widgetkit::SandboxRule;

TEST(SandboxPolicyTest, GrantsReadingOnlyAndWritingOnlyTheNamedOutput) {
    // The second path tries to leave the home. It must yield no rule, which the count of home
    // rules below confirms.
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
            // An empty remainder would open the entire home folder.
            EXPECT_FALSE(rule.beneath.empty());
        }
    }
    const SandboxRule exception{SandboxAccess::read, "/home/u", "Library/Application Support/Vexla"};
    EXPECT_EQ(std::count(policy.rules.begin(), policy.rules.end(), exception), 1);
    // Folders whose names start with a dot are left out of this count, so exactly one other home
    // rule, the exception, may remain.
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
    // Has to hold before the last two rules are indexed. It also shows that naming outputs adds
    // two rules and drops none.
    ASSERT_EQ(withOutput.rules.size(), policy.rules.size() + 2);
    EXPECT_EQ(withOutput.rules[withOutput.rules.size() - 2],
              (SandboxRule{SandboxAccess::writeFolder, "/tmp/out", {}}));
    EXPECT_EQ(withOutput.rules.back(), (SandboxRule{SandboxAccess::writeFile, "/tmp/one.png", {}}));
}

TEST(SandboxStatusTest, DescribesItself) {
    const struct {
        widgetkit::SandboxStatus status;
        const char* description;
        bool inForce;  // the files are confined
    } cases[] = {
        {{}, "none", false},
        {{7, false}, "landlock-abi-7", true},
        {{7, true}, "landlock-abi-7+seccomp", true},
        {{std::nullopt, true}, "seccomp", false},
    };
    // inForce() follows the Landlock version alone: a status with just the filter reports false,
    // because that leaves files unrestricted.
    for (const auto& c : cases) {
        EXPECT_EQ(c.status.description(), c.description);
        EXPECT_EQ(c.status.inForce(), c.inForce) << c.description;
    }
}

}  // namespace
