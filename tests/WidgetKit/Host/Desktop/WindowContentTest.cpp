/*
 * Checks two questions a window's content answers: which URL a click at a point opens, and whether
 * its pixel buffer can be drawn. Clicks go through the links first and then the widget URL.
 * Pictures are judged by width, height, stride, byte count and scale together, so the cases start
 * from one good 3 by 2 picture and mostly spoil a single value.
 */
#include "WidgetKit/Host/Desktop/WindowContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace widgetkit {
namespace {

TEST(WindowContent, AClickOpensTheInnermostLinkThereElseTheWidgetURL) {
    WindowContent content;
    // "outer" covers 0 to 100 and "inner" 10 to 30 on both axes, so (30, 30) has just left "inner"
    // but is still in "outer", while (100, 50) has left both.
    content.links = {{{0, 0, 100, 100}, "outer"}, {{10, 10, 20, 20}, "inner"}, {{50, 50, 10, 10}, "other"}};
    content.widgetURL = "widget";
    const struct {
        ui::Point at;
        const char* opens;
    } cases[] = {
        {{15, 15}, "inner"},    {{10, 10}, "inner"},  // a rectangle holds its top-left edges
        {{30, 30}, "outer"},                          // but not its bottom-right ones
        {{55, 55}, "other"},    {{99.9, 0}, "outer"},   {{100, 50}, "widget"},
        {{-0.1, 50}, "widget"}, {{500, 500}, "widget"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(content.urlAt(entry.at), entry.opens) << entry.at.x << ", " << entry.at.y;
        // "widget" in the table means that no link was hit: urlAt still gives a URL there, but
        // hasLinkAt must say false.
        EXPECT_EQ(content.hasLinkAt(entry.at), std::string(entry.opens) != "widget")
            << entry.at.x << ", " << entry.at.y;
    }
    // With no widget URL to fall back on, a point outside the links opens nothing, while the links
    // go on working.
    content.widgetURL.reset();
    EXPECT_EQ(content.urlAt({100, 50}), std::nullopt);
    EXPECT_EQ(content.urlAt({15, 15}), "inner");
}

TEST(WindowContent, APictureMustFillItsSizeInAFormCairoTakes) {
    // The byte count is given apart from stride and height, so a case can make them disagree.
    const auto picture = [](int width, int height, int stride, std::size_t bytes, double scale = 1) {
        WindowContent content;
        content.pixelWidth = width;
        content.pixelHeight = height;
        content.pixelStride = stride;
        content.pixels.assign(bytes, '\0');
        content.scale = scale;
        return content;
    };
    // Comparisons with NaN are false, so a check written only as "scale <= 0" would let it
    // through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        WindowContent content;
        bool valid;
        const char* what;
    } cases[] = {
        {picture(3, 2, 12, 24), true, "exactly its rows"},
        {picture(3, 2, 16, 32), true, "padded rows"},
        {picture(3, 2, 12, 100), true, "more bytes than rows"},
        {picture(3, 2, 12, 23), false, "a byte short"},
        {picture(3, 2, 8, 24), false, "rows shorter than the width"},
        {picture(3, 2, 14, 28), false, "rows not whole words"},
        {picture(0, 2, 12, 24), false, "no width"},
        {picture(3, -1, 12, 24), false, "a negative height"},
        {picture(40000, 1, 160000, 160000), false, "wider than Cairo draws"},
        {picture(3, 2, 12, 24, 0), false, "no scale"},
        {picture(3, 2, 12, 24, nan), false, "a scale that is no number"},
        {picture(3, 2, 12, 24, -2), false, "a negative scale"},
        {picture(30000, 30000, 120000, 10), false, "a huge picture of few bytes"},
    };
    // The last case needs 120000 * 30000 = 3,600,000,000 bytes, more than a 32-bit signed int
    // holds, so a product taken in int could not be relied on to refuse its 10 bytes.
    for (const auto& entry : cases) EXPECT_EQ(entry.content.hasValidPicture(), entry.valid) << entry.what;
}

}  // namespace
}  // namespace widgetkit
