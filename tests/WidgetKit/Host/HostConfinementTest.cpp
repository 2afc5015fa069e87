#include "WidgetKit/Host/HostConfinement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

using widgetkit::ParsedArguments;

ParsedArguments command(std::string name, std::map<std::string, std::string, std::less<>> values) {
    ParsedArguments arguments;
    arguments.command = std::move(name);
    arguments.values = std::move(values);
    return arguments;
}

TEST(HostConfinementTest, TheCommandLineNamesTheOnlyWritableFolders) {
    char pattern[] = "/tmp/vexla-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path work = pattern;
    const struct {
        const char* why;
        ParsedArguments arguments;
        std::vector<std::filesystem::path> folders;
    } cases[] = {
        {"requests write nothing", command("timeline", {{"family", "medium"}}), {}},
        {"a picture's folder", command("render", {{"out", "pictures/small.png"}}), {work / "pictures"}},
        {"an absolute picture path", command("render", {{"out", "/var/tmp/x.svg"}}), {"/var/tmp"}},
        {"standard output needs nothing", command("render", {{"out", "w.png"}, {"layout", "-"}}), {work}},
        {"the layout's folder too",
         command("render", {{"out", "a/w.png"}, {"layout", "b/w.json"}}),
         {work / "a", work / "b"}},
        {"the loop's folder itself", command("run", {{"out-dir", "loop/out"}}), {work / "loop/out"}},
        {"no climbing out by dots", command("render", {{"out", "a/../b/./w.png"}}), {work / "b"}},
    };
    for (const auto& c : cases) {
        const auto output = widgetkit::sandboxOutput(c.arguments, work);
        EXPECT_EQ(output.folders, c.folders) << c.why;
        EXPECT_TRUE(output.files.empty()) << c.why;
    }
    EXPECT_TRUE(std::filesystem::is_directory(work / "loop/out")) << "made before confinement";
    std::filesystem::remove_all(work);
}

}  // namespace
