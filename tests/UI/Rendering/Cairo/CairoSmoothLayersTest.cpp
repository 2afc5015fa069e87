// Layers of smooth paint drawn at a fraction of the resolution: within 4 levels of drawing them
// whole, only where the paints are smooth enough, and kept per thread without mixing pictures up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Support/RenderTestSupport.h"
#include "UI/Rendering/Cairo/CairoPainter.h"
#include "UI/Rendering/Cairo/CairoSmoothLayers.h"
#include "UI/Rendering/Cairo/CairoSupport.h"
#include "UI/Shapes.h"

namespace ui {
namespace {

using namespace testing_support;
using sample::rectangle;
using sample::withAlpha;

// The widget's background: a three-stop base gradient corner to corner, a glow of the grade's
// colour above the trailing top corner and a pink one below the leading bottom corner.
std::vector<DisplayCommand> background(Size size, RGBA glow) {
    // The layers share one rectangle and are painted in order, the opaque base first and the two
    // translucent glows over it. At 364 by 170 the glows are centred at (345.8, -17) and (18.2,
    // 195.5), both outside the canvas, so only their falloff is seen.
    const Rect whole{0, 0, size.width, size.height};
    const RGBA pink{1, 55 / 255.0, 95 / 255.0, 1};
    return {
        FillCommand{rectangle(whole), LinearPaint{{0, 0},
                                                  {size.width, size.height},
                                                  {{0, {0.05, 0.07, 0.20, 1}},
                                                   {0.5, {0.09, 0.16, 0.42, 1}},
                                                   {1, {0.25, 0.13, 0.48, 1}}}}},
        FillCommand{rectangle(whole),
                    RadialPaint{{0.95 * size.width, -0.10 * size.height},
                                0,
                                260,
                                {{0, withAlpha(glow, 0.38)}, {0.5, withAlpha(glow, 0.10)}, {1, kClear}}}},
        FillCommand{
            rectangle(whole),
            RadialPaint{
                {0.05 * size.width, 1.15 * size.height}, 0, 220, {{0, withAlpha(pink, 0.22)}, {1, kClear}}}},
    };
}

// The list drawn at `scale`, with smooth layers reduced or each layer drawn whole.
Bitmap draw(const DisplayList& list, double scale, bool reduced, const RenderOptions& options = {}) {
    // Rounding up keeps a partly covered last row or column. Cairo draws straight into this
    // bitmap's memory, so the bitmap has to outlive the surface made on it.
    Bitmap bitmap = *Bitmap::transparent(static_cast<int>(std::ceil(list.size.width * scale)),
                                         static_cast<int>(std::ceil(list.size.height * scale)), scale);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(bitmap.premultipliedPixels().data()), CAIRO_FORMAT_ARGB32,
        bitmap.width(), bitmap.height(), bitmap.strideBytes());
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    drawDisplayList(cr, list, options, CairoTarget{CairoTarget::Kind::raster, 1, reduced});
    cairo_destroy(cr);
    // Finishing flushes pending drawing and ends Cairo's use of the pixel memory, which must
    // happen before the bitmap is handed to the caller.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bitmap;
}

// Compares the two bitmaps byte by byte over the four premultiplied channels and returns the worst
// gap. 0xFF102030 against 0xFF122030 gives 2, from the bytes 0x10 and 0x12. The loop runs to the
// size of the first bitmap, so both need the same dimensions.
int largestDifference(const Bitmap& a, const Bitmap& b) {
    int largest = 0;
    const auto pa = a.premultipliedPixels();
    const auto pb = b.premultipliedPixels();
    for (std::size_t i = 0; i < pa.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            // Each channel becomes a signed int before the subtraction; unsigned, 0x10 minus 0x12
            // would wrap to a huge number.
            const int difference = std::abs(static_cast<int>((pa[i] >> shift) & 0xFF) -
                                            static_cast<int>((pb[i] >> shift) & 0xFF));
            largest = std::max(largest, difference);
        }
    }
    return largest;
}

// How many of `commands` paintSmoothLayers takes, drawing at scale 2.
std::size_t taken(const std::vector<DisplayCommand>& commands) {
    // 728 by 340 pixels is the 364 by 170 canvas at scale 2. The drawing itself is thrown away;
    // just the count matters.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 728, 340);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    const RenderOptions options;
    const std::size_t count = cairo::paintSmoothLayers(cr, commands, cairo::PaintColors{options, {}, 1});
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return count;
}

TEST(SmoothLayers, TheWidgetBackgroundIsWithinFourLevelsOfDrawingEveryLayerWhole) {
    const RGBA glows[] = {{0.19, 0.82, 0.35, 1}, {1, 0.62, 0.04, 1}, {1, 0.27, 0.23, 1}};
    for (const Size size : {Size{364, 170}, Size{170, 170}}) {
        for (const double scale : {1.0, 2.0, 3.0}) {
            for (const RGBA& glow : glows) {
                for (const RenderingMode mode : {RenderingMode::fullColor, RenderingMode::accented}) {
                    SCOPED_TRACE(std::to_string(size.width) + " at " + std::to_string(scale) + ", glow " +
                                 describe(glow) + (mode == RenderingMode::accented ? ", accented" : ""));
                    DisplayList list{size, {}};
                    list.commands.emplace_back(BeginGroup{GroupRole::backdrop});
                    for (DisplayCommand& layer : background(size, glow))
                        list.commands.push_back(std::move(layer));
                    list.commands.emplace_back(EndGroup{});
                    const RenderOptions options{.renderingMode = mode};
                    const Bitmap whole = draw(list, scale, false, options);
                    const Bitmap reduced = draw(list, scale, true, options);
                    EXPECT_LE(largestDifference(whole, reduced), 4);
                    // The base layer is opaque, so the centre must be too; a reduced picture that
                    // lost alpha when enlarged would let the backdrop behind it show through.
                    EXPECT_TRUE(reduced.pixel(reduced.width() / 2, reduced.height() / 2)->alpha == 1);
                }
            }
        }
    }
    // Drawn reduced indeed, not whole.
    EXPECT_EQ(taken(background({364, 170}, glows[0])), 3u);
}

// paintSmoothLayers counts from the first command and stops at the first it does not take, so each
// expected number is the length of a leading run.
TEST(SmoothLayers, OnlyRectanglesInSmoothPaintsOverEnoughPixelsAreReduced) {
    const Rect whole{0, 0, 364, 170};
    const std::vector<DisplayCommand> base = background({364, 170}, kGreen);
    const FillCommand hardStop{rectangle(whole), LinearPaint{{0, 0}, {364, 0}, {{0.5, kRed}, {0.5, kBlue}}}};
    // Black to white over 4 points is 8 pixels at scale 2, about 32 levels a pixel.
    const FillCommand steep{rectangle(whole), LinearPaint{{0, 0}, {4, 0}, {{0, {0, 0, 0, 1}}, {1, kWhite}}}};
    const FillCommand conic{rectangle(whole), ConicPaint{{100, 85}, 0, 3, {{0, kRed}, {1, kBlue}}}};
    const FillCommand solid{rectangle(whole), kRed};
    // Shares the base layer's paint, so its size, 40 by 40 pixels at scale 2, is what rules it
    // out.
    const FillCommand small{rectangle({0, 0, 20, 20}), std::get<FillCommand>(base[0]).paint};
    const FillCommand rounded{RoundedRectangle(22, RoundedCornerStyle::continuous).path(whole),
                              std::get<FillCommand>(base[1]).paint};
    struct Case {
        const char* name;
        std::vector<DisplayCommand> commands;
        std::size_t taken;
    };
    // In the second case PopClip ends the run, so the base layer after it is not counted: 3, not
    // 4.
    const Case cases[] = {
        {"the background", base, 3},
        {"the background, then something else", {base[0], base[1], base[2], PopClip{}, base[0]}, 3},
        {"a layer with a hard stop ends the run", {base[0], hardStop, base[1]}, 1},
        {"a hard stop", {hardStop}, 0},
        {"a change of a level per pixel", {steep}, 0},
        {"a conic gradient", {conic}, 0},
        {"plain colours only", {solid, solid}, 0},
        {"a small rectangle", {small}, 0},
        {"not a rectangle", {rounded}, 0},
        {"not a fill", {PopClip{}, base[0]}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(taken(c.commands), c.taken) << c.name;
}

TEST(SmoothLayers, PicturesAreKeptForTheSameLayersAtTheSamePlaceOnly) {
    const auto list = [](RGBA glow) {
        DisplayList result{{364, 170}, {}};
        for (DisplayCommand& layer : background({364, 170}, glow))
            result.commands.push_back(std::move(layer));
        return result;
    };
    // The order matters: red at the same place and green at another scale are drawn between the
    // two green pictures, so a picture kept under too loose a key would turn up in one of the
    // later draws.
    const Bitmap green = draw(list(kGreen), 2, true);
    const Bitmap red = draw(list(kRed), 2, true);
    const Bitmap greenAtThree = draw(list(kGreen), 3, true);
    const Bitmap greenAgain = draw(list(kGreen), 2, true);
    EXPECT_GT(largestDifference(green, red), 20);
    // Zero, not a tolerance: whether kept or drawn anew, the same layers at the same place must
    // give the same pixels.
    EXPECT_EQ(largestDifference(green, greenAgain), 0);
    EXPECT_EQ(greenAtThree.width(), 1092);

    // Drawn elsewhere (moved by a transform), the picture is drawn for the new place.
    DisplayList moved{{364, 170}, {}};
    // 10 points are 20 pixels at scale 2. The first 20 columns stay clear, so the picture kept
    // from the unmoved green draw would put opaque pixels there and exceed the tolerance by far.
    moved.commands.emplace_back(PushTransform{Affine::translation(10, 0)});
    // Looping over a member of the temporary list keeps the whole list alive until the loop ends.
    for (DisplayCommand& layer : list(kGreen).commands) moved.commands.push_back(std::move(layer));
    moved.commands.emplace_back(PopTransform{});
    EXPECT_LE(largestDifference(draw(moved, 2, true), draw(moved, 2, false)), 4);
}

}  // namespace
}  // namespace ui
