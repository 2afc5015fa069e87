// The laid-out tree of small scenes as JSON, diffed against expected files. Regenerate them
// after an intended change with:  env VEXLA_UPDATE_GOLDENS=1 ctest --test-dir BUILD -R Golden

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Support/LayoutDemoScene.h"
#include "Support/LayoutTestSupport.h"

namespace ui {
namespace {

bool updatingGoldens() {
    const char* flag = std::getenv("VEXLA_UPDATE_GOLDENS");
    return flag != nullptr && std::string(flag) == "1";
}

void expectMatchesGolden(const std::string& actual, const std::string& name) {
    const std::string path = std::string(VEXLA_FIXTURES_DIR) + "/" + name;
    if (updatingGoldens()) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path << " (regenerate with VEXLA_UPDATE_GOLDENS=1)";
    std::stringstream expected;
    expected << in.rdbuf();
    if (actual == expected.str()) return;
    // Name the first line that differs rather than printing both whole.
    std::istringstream a(actual), b(expected.str());
    std::string lineA, lineB;
    int number = 1;
    while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB) ++number;
    ADD_FAILURE() << path << " differs at line " << number << ":\n  expected: " << lineB
                  << "\n  actual:   " << lineA;
}

// The demo content in the medium content area, with the fixed-width measurer so the dump
// does not depend on fonts.
TEST(DumpGoldenTest, DemoContentLayoutTree) {
    const AnyView content = demo::demoContent().padding(16);
    const LayoutResult result = testing::layOut(content, demo::mediumSize);
    const auto url = result.preference<demo::OpenURLKey>();
    ASSERT_TRUE(url);
    expectMatchesGolden(result.dumpJSON({{"widgetURL", url->value}}), "layout-dump-demo-364x170.json");
}

TEST(DumpGoldenTest, EmptyStateLikeColumn) {
    const AnyView view =
        VStack(HorizontalAlignment::leading, 6,
               {HStack(VerticalAlignment::center, 4, {Image(systemName("sparkles")), Text(verbatim("Vexla"))})
                    .font(Font::caption2()),
                Spacer(0),
                Text(verbatim("Open the app to check your machine's health."))
                    .font(Font::callout())
                    .fixedSize(false, true)})
            .frame(FrameOptions{.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::leading})
            .padding(16);
    // The root carries what its caller adds, here the host's widget URL.
    expectMatchesGolden(testing::layOut(view, {170, 170}).dumpJSON({{"widgetURL", "app://open"}}),
                        "layout-dump-column-170x170.json");
}

}  // namespace
}  // namespace ui
