// The demo scene laid out with real fonts and drawn by the Cairo renderer: one PNG golden
// compared with a tolerance, and the same scene written as PNG, SVG and PDF. Regenerate the
// golden after an intended change with:  env VEXLA_UPDATE_GOLDENS=1 ctest --test-dir BUILD -R Golden

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Support/LayoutDemoScene.h"
#include "UI/PangoTextMeasurer.h"
#include "UI/Renderer.h"

namespace ui {
namespace {

const char* const kGoldenName = "layout-demo-364x170@2x.png";

bool updatingGoldens() {
    const char* flag = std::getenv("VEXLA_UPDATE_GOLDENS");
    return flag != nullptr && std::string(flag) == "1";
}

DisplayList demoDisplayList() {
    const PangoTextMeasurer measurer;
    EnvironmentValues environment;
    environment.set<ColorSchemeKey>(ColorScheme::dark);
    return layout(demo::demoScene(), demo::mediumSize, environment, measurer).displayList;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class PixelGoldenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("vexla-layout-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                      "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::filesystem::path directory_;
};

TEST_F(PixelGoldenTest, DemoSceneMatchesTheGoldenWithinTolerance) {
    const std::optional<Bitmap> bitmap = rasterize(demoDisplayList(), RenderOptions{.scale = 2});
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->width(), 728);
    ASSERT_EQ(bitmap->height(), 340);
    const std::filesystem::path golden = std::filesystem::path(VEXLA_FIXTURES_DIR) / kGoldenName;
    if (updatingGoldens()) {
        ASSERT_TRUE(writePNG(*bitmap, golden));
        return;
    }
    cairo_surface_t* expected = cairo_image_surface_create_from_png(golden.c_str());
    ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "missing " << golden;
    ASSERT_EQ(cairo_image_surface_get_width(expected), bitmap->width());
    ASSERT_EQ(cairo_image_surface_get_height(expected), bitmap->height());
    cairo_surface_flush(expected);
    const unsigned char* data = cairo_image_surface_get_data(expected);
    const int stride = cairo_image_surface_get_stride(expected);

    const auto goldenAt = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    };
    const auto difference = [](std::uint32_t a, std::uint32_t b) {
        int largest = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                 static_cast<int>((b >> shift) & 0xFF)));
        }
        return largest;
    };
    // Where the golden is smooth (no neighbour more than 8 levels off): away from every
    // anti-aliased edge, in the background's gradients and inside shapes.
    const auto smooth = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = std::clamp(x + dx, 0, bitmap->width() - 1);
                const int ny = std::clamp(y + dy, 0, bitmap->height() - 1);
                if (difference(goldenAt(nx, ny), goldenAt(x, y)) > 8) return false;
            }
        }
        return true;
    };

    // Antialiasing may move a little between library builds: allow a larger difference on a
    // few edge pixels. Smooth areas (the background is drawn at a reduced resolution and scaled
    // up) stay within 4 levels.
    int badPixels = 0;
    int worst = 0;
    int worstSmooth = 0;
    for (int y = 0; y < bitmap->height(); ++y) {
        const std::span<const std::uint32_t> actual = bitmap->row(y);
        for (int x = 0; x < bitmap->width(); ++x) {
            const int d = difference(actual[static_cast<std::size_t>(x)], goldenAt(x, y));
            worst = std::max(worst, d);
            if (d > 6) ++badPixels;
            if (smooth(x, y)) worstSmooth = std::max(worstSmooth, d);
        }
    }
    cairo_surface_destroy(expected);
    EXPECT_LE(badPixels, bitmap->width() * bitmap->height() / 200) << "worst channel difference " << worst;
    EXPECT_LE(worstSmooth, 4);
}

TEST_F(PixelGoldenTest, DemoSceneRendersAsPngSvgAndPdf) {
    const DisplayList list = demoDisplayList();
    for (const char* name : {"demo.png", "demo.svg", "demo.pdf"}) {
        const std::filesystem::path path = directory_ / name;
        const std::optional<OutputFormat> format = outputFormatForPath(path);
        ASSERT_TRUE(format);
        ASSERT_TRUE(writeRendering(list, RenderOptions{.scale = 2}, *format, path)) << name;
        const std::string bytes = readFile(path);
        ASSERT_GT(bytes.size(), 1000u) << name;
        if (*format == OutputFormat::png) {
            EXPECT_EQ(bytes.substr(1, 3), "PNG");
        }
        if (*format == OutputFormat::svg) {
            EXPECT_NE(bytes.find("<svg"), std::string::npos);
            EXPECT_NE(bytes.find("glyph"), std::string::npos);  // text stays vector glyphs
        }
        if (*format == OutputFormat::pdf) {
            EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
            EXPECT_NE(bytes.find("vexlamac://clean"), std::string::npos);  // the link annotation
        }
    }
    // Keep a copy to look at when asked to.
    if (const char* keep = std::getenv("VEXLA_KEEP_RENDERINGS")) {
        for (const char* name : {"demo.png", "demo.svg", "demo.pdf"}) {
            std::filesystem::copy_file(directory_ / name, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
}  // namespace ui
