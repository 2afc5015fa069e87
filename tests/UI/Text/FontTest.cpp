// Fonts as views ask for them, resolved to the faces layout measures and renderers draw.

#include <gtest/gtest.h>

#include <cmath>

#include "UI/Font.h"
#include "UI/ProposedSize.h"

namespace ui {
namespace {

// Resolves fonts and compares the family list, numeric weight, size and tabular-digit flag that
// come out. No font is loaded, so the results do not depend on what is installed. The first test
// covers the named text styles; the second varies weight, design, digits and size one at a time.
TEST(FontTest, TextStylesHaveTheWidgetPlatformsSizesAndWeights) {
    struct Case {
        const char* name;
        Font font;
        double size;
        int weight;
    };
    const Case cases[] = {
        {"largeTitle", Font::largeTitle(), 34, 400}, {"title", Font::title(), 28, 400},
        {"title2", Font::title2(), 22, 400},         {"title3", Font::title3(), 20, 400},
        {"headline", Font::headline(), 17, 600},     {"body", Font::body(), 17, 400},
        {"callout", Font::callout(), 16, 400},       {"subheadline", Font::subheadline(), 15, 400},
        {"footnote", Font::footnote(), 13, 400},     {"caption", Font::caption(), 12, 400},
        {"caption2", Font::caption2(), 11, 400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.font.resolve(), (ResolvedFont{"Inter, DejaVu Sans", c.weight, c.size, false})) << c.name;
    }
    // A text style and a system font of the same size are different fonts.
    EXPECT_NE(Font::body(), Font::system(17));
}

TEST(FontTest, WeightsDesignsAndDigitsResolveToTheFace) {
    struct WeightCase {
        Font::Weight weight;
        int css;
    };
    // ultraLight is the lightest weight here, below thin, so the two must not be swapped to match
    // the CSS names, where 100 is thin.
    for (const WeightCase& c : {WeightCase{Font::Weight::ultraLight, 100},
                                WeightCase{Font::Weight::thin, 200}, WeightCase{Font::Weight::light, 300},
                                WeightCase{Font::Weight::regular, 400}, WeightCase{Font::Weight::medium, 500},
                                WeightCase{Font::Weight::semibold, 600}, WeightCase{Font::Weight::bold, 700},
                                WeightCase{Font::Weight::heavy, 800}, WeightCase{Font::Weight::black, 900}}) {
        EXPECT_EQ(Font::system(10, c.weight).resolve().weight, c.css);
    }
    struct DesignCase {
        Font::Design design;
        const char* family;
    };
    for (const DesignCase& c : {DesignCase{Font::Design::standard, "Inter, DejaVu Sans"},
                                DesignCase{Font::Design::rounded, "Quicksand, Inter, DejaVu Sans"},
                                DesignCase{Font::Design::monospaced, "DejaVu Sans Mono"},
                                DesignCase{Font::Design::serif, "DejaVu Serif"}}) {
        // The rounded list contains the whole standard list after its own first family, so a
        // missing rounded face falls back to the standard ones.
        EXPECT_EQ(Font::system(Font::TextStyle::caption, c.design).resolve().family, c.family);
    }
    // Modifiers keep the rest of the font.
    EXPECT_EQ(Font::title3().bold().resolve(), (ResolvedFont{"Inter, DejaVu Sans", 700, 20, false}));
    // Only the flag changes: the family stays the same, and equal digit widths are left to whoever
    // sets the text.
    EXPECT_EQ(Font::caption().monospacedDigit().resolve(),
              (ResolvedFont{"Inter, DejaVu Sans", 400, 12, true}));
    // Sizes that are not lengths are no size at all.
    for (const double size : {std::nan(""), -3.0, -infinity, infinity}) {
        // Zero also keeps resolved fonts comparable, since a NaN size would not even equal itself.
        EXPECT_EQ(Font::system(size).resolve().size, 0) << size;
    }
}

}  // namespace
}  // namespace ui
