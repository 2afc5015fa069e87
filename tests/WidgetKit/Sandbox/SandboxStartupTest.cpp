#include "WidgetKit/Sandbox/SandboxStartup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <stdlib.h>

namespace {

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

TEST(SandboxStartupTest, FindsTheExecutablesFolder) {
    const auto folder = widgetkit::executableFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
}

}  // namespace
