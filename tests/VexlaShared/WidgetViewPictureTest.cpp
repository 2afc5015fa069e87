// The widget's pictures as the host draws them (Pango text, scale 2), probed at known points: the
// grade's colour in the ring's arc, the title's gradient and the background's glow, across every
// threshold; the empty state's cyan glow; the host's appearance and the accented mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VexlaShared/HealthGrade.h"
#include "WidgetViewTestSupport.h"

namespace vexla {
namespace {

using testing::channelsWithin;
using testing::draw;
using testing::only;
using testing::onRing;
using testing::Picture;
using testing::snapshot;
using widgetkit::WidgetFamily;

constexpr WidgetFamily families[] = {WidgetFamily::systemSmall, WidgetFamily::systemMedium};

double lineWidth(WidgetFamily family) {
    return family == WidgetFamily::systemSmall ? 7 : 9;
}

// In the top margin near the trailing corner: only the background is drawn there, and the grade's
// glow is strong.
ui::Point glowProbe(const Picture& picture) {
    return {picture.rendering.size.width - 40, 6};
}

// Just inside the arc's end, where the gradient has all but reached the full ring colour.
ui::Point arcEndProbe(const Picture& picture, WidgetFamily family, std::int64_t score) {
    const ui::Rect ring = only(picture.rendering.content, "WidgetRing").frame;
    return onRing(ring, lineWidth(family), static_cast<double>(score) * 3.6 - 3);
}

// The grade title is the one text painted with a gradient. (A long title may be cut short in the
// medium layout's title row, so it is not looked up by its words.)
const ui::TextCommand* titleCommand(const ui::DisplayList& list) {
    const ui::TextCommand* found = nullptr;
    for (const ui::DisplayCommand& command : list.commands) {
        if (const auto* run = std::get_if<ui::TextCommand>(&command);
            run != nullptr && std::holds_alternative<ui::LinearPaint>(run->paint)) {
            EXPECT_EQ(found, nullptr) << "a second gradient text: " << run->text;
            found = run;
        }
    }
    return found;
}

// The text node that drew the title's line.
const ui::LayoutNode* titleNode(const Picture& picture) {
    const ui::TextCommand* command = titleCommand(picture.rendering.displayList);
    if (command == nullptr) return nullptr;
    for (const ui::LayoutNode* node : picture.rendering.content.find("Text")) {
        if (node->text && std::find(node->text->lines.begin(), node->text->lines.end(), command->text) !=
                              node->text->lines.end()) {
            return node;
        }
    }
    return nullptr;
}

// Pixels of the title's lower half whose colour is the title's gradient at their row, as a fully
// covered glyph pixel shows it.
int pixelsOfTitleGradient(const Picture& picture, const ui::RGBA& bottom) {
    const ui::LayoutNode* node = titleNode(picture);
    if (node == nullptr) return -1;
    const ui::Rect frame = node->frame;
    const double scale = picture.bitmap.scale();
    int count = 0;
    for (int y = static_cast<int>((frame.y + frame.height * 0.5) * scale);
         y < static_cast<int>((frame.y + frame.height * 0.75) * scale); ++y) {
        const double t = ((y + 0.5) / scale - frame.y) / frame.height;
        const ui::RGBA expected{1 + (bottom.red - 1) * t, 1 + (bottom.green - 1) * t,
                                1 + (bottom.blue - 1) * t, 1};
        for (int x = static_cast<int>(frame.x * scale); x < static_cast<int>(frame.maxX() * scale); ++x) {
            if (const std::optional<ui::RGBA> pixel = picture.bitmap.pixel(x, y);
                pixel && channelsWithin(*pixel, expected, 0.035)) {
                ++count;
            }
        }
    }
    return count;
}

TEST(WidgetViewPicture, GradeColourOfRingTitleAndGlowChangesExactlyAtTheThresholds) {
    struct Case {
        std::int64_t score;
        HealthGrade grade;
        std::int64_t anchor;  // a score well inside the same grade
    };
    const Case cases[] = {
        {100, HealthGrade::excellent, 97}, {90, HealthGrade::excellent, 97},  {89, HealthGrade::good, 82},
        {75, HealthGrade::good, 82},       {74, HealthGrade::fair, 62},       {50, HealthGrade::fair, 62},
        {49, HealthGrade::poor, 20},       {120, HealthGrade::excellent, 97}, {0, HealthGrade::poor, 20},
        {-3, HealthGrade::poor, 20},
    };
    const std::int64_t anchors[] = {97, 82, 62, 20};
    for (const WidgetFamily family : families) {
        std::vector<ui::RGBA> anchorGlows;
        for (const std::int64_t anchor : anchors) {
            const Picture picture = draw(snapshot(anchor), family);
            anchorGlows.push_back(picture.at(glowProbe(picture)));
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(widgetkit::name(family)) + " score " + std::to_string(c.score));
            const Picture picture = draw(snapshot(c.score), family);
            const ui::RGBA gradeColour = c.grade.color().resolve(ui::ColorScheme::dark);

            // The ring: the arc ends in the full grade colour (scores without an arc have none).
            if (c.score >= 5 && c.score <= 100) {
                EXPECT_TRUE(
                    channelsWithin(picture.at(arcEndProbe(picture, family, c.score)), gradeColour, 0.03));
            }

            // The title: white at its top, the grade colour at its bottom.
            const ui::TextCommand* title = titleCommand(picture.rendering.displayList);
            ASSERT_NE(title, nullptr);
            EXPECT_TRUE(c.grade.title().starts_with(title->text.substr(0, 4))) << title->text;
            const auto* paint = std::get_if<ui::LinearPaint>(&title->paint);
            ASSERT_NE(paint, nullptr);
            ASSERT_EQ(paint->stops.size(), 2U);
            EXPECT_EQ(paint->stops.front().color, (ui::RGBA{1, 1, 1, 1}));
            EXPECT_EQ(paint->stops.back().color, gradeColour);
            EXPECT_LT(paint->start.y, paint->end.y);
            EXPECT_DOUBLE_EQ(paint->start.x, paint->end.x);
            EXPECT_GE(pixelsOfTitleGradient(picture, gradeColour), 4);
            for (const HealthGrade other :
                 {HealthGrade::excellent, HealthGrade::good, HealthGrade::fair, HealthGrade::poor}) {
                if (other != c.grade) {
                    EXPECT_EQ(pixelsOfTitleGradient(picture, other.color().resolve(ui::ColorScheme::dark)), 0)
                        << other.rawValue();
                }
            }

            // The glow: the very pixel its grade's anchor shows, and none of the others'.
            const ui::RGBA glow = picture.at(glowProbe(picture));
            for (std::size_t i = 0; i < std::size(anchors); ++i) {
                if (HealthGrade(anchors[i]) == c.grade) {
                    EXPECT_EQ(glow, anchorGlows[i]);
                } else {
                    EXPECT_NE(glow, anchorGlows[i]) << "anchor " << anchors[i];
                }
            }
        }
    }
}

TEST(WidgetViewPicture, RingLabelTooWideForTheRingWrapsAtHalfSizeInsideItsInsetSquare) {
    // Quicksand sets digits in cells as wide as its zero, and the label is broken in the same
    // cells it is measured and drawn in.
    struct Case {
        std::int64_t score;
        int lineCount;
        bool shrunk;
    };
    const Case cases[] = {
        {100, 1, false},
        {123456789012, 2, true},
        {std::numeric_limits<std::int64_t>::min(), 3, true},
        {std::numeric_limits<std::int64_t>::max(), 3, true},
    };
    for (const WidgetFamily family : families) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(widgetkit::name(family)) + " score " + std::to_string(c.score));
            const Picture picture = draw(snapshot(c.score), family);
            const ui::Rect ring = only(picture.rendering.content, "WidgetRing").frame;
            const double inset = lineWidth(family) / 2;
            const ui::Rect square{ring.x + inset, ring.y + inset, ring.width - 2 * inset,
                                  ring.height - 2 * inset};
            auto inside = [&](const ui::Rect& r) {
                return r.x >= square.x - 1e-9 && r.maxX() <= square.maxX() + 1e-9 && r.y >= square.y - 1e-9 &&
                       r.maxY() <= square.maxY() + 1e-9;
            };
            const std::string digits = std::to_string(c.score);
            const ui::LayoutNode* label = testing::textNode(picture.rendering.content, digits);
            ASSERT_NE(label, nullptr);
            std::string joined;
            for (const std::string& line : label->text->lines) joined += line;
            EXPECT_EQ(joined, digits);
            EXPECT_EQ(label->text->lineCount, c.lineCount);
            EXPECT_FALSE(label->text->truncated);
            const double nominal = lineWidth(family) * 3.3;
            EXPECT_NEAR(label->text->fontSize, c.shrunk ? nominal / 2 : nominal, 1e-9);
            EXPECT_TRUE(inside(label->frame));
            // Every digit as drawn, too.
            int runs = 0;
            for (const ui::DisplayCommand& command : picture.rendering.displayList.commands) {
                const auto* run = std::get_if<ui::TextCommand>(&command);
                if (run == nullptr || !ring.contains(run->origin)) continue;
                ++runs;
                EXPECT_TRUE(inside(run->bounds)) << run->text;
            }
            EXPECT_EQ(runs, static_cast<int>(digits.size()));
        }
    }
}

TEST(WidgetViewPicture, BaseGradientAndSecondGlowAreTheSameForEveryGrade) {
    // Bottom margin of the medium widget, beyond the first glow's 260-point reach.
    const ui::Point probe{40, 164};
    const ui::RGBA reference = draw(snapshot(97), WidgetFamily::systemMedium).at(probe);
    EXPECT_GT(reference.alpha, 0.99);
    for (const std::int64_t score : {82, 62, 20}) {
        EXPECT_EQ(draw(snapshot(score), WidgetFamily::systemMedium).at(probe), reference) << score;
    }
    EXPECT_EQ(draw(std::nullopt, WidgetFamily::systemMedium).at(probe), reference);
}

TEST(WidgetViewPicture, ScoreZeroShowsTheTrackAloneAndOneShowsACap) {
    // A negative score draws no arc at all, over the same red track and background.
    const Picture negative = draw(snapshot(-3), WidgetFamily::systemMedium);
    const Picture zero = draw(snapshot(0), WidgetFamily::systemMedium);
    const Picture one = draw(snapshot(1), WidgetFamily::systemMedium);
    const ui::Rect ring = only(zero.rendering.content, "WidgetRing").frame;
    for (const double degrees : {0.0, 1.0, 90.0, 359.0}) {
        EXPECT_EQ(zero.at(onRing(ring, 9, degrees)), negative.at(onRing(ring, 9, degrees))) << degrees;
    }
    // Score 1: a short arc with its round caps at 12 o'clock, and the track elsewhere.
    EXPECT_FALSE(channelsWithin(one.at(onRing(ring, 9, 1.8)), zero.at(onRing(ring, 9, 1.8)), 0.1));
    EXPECT_EQ(one.at(onRing(ring, 9, 90)), zero.at(onRing(ring, 9, 90)));
}

TEST(WidgetViewPicture, EmptyStateGlowsCyanAtBothSizes) {
    for (const WidgetFamily family : families) {
        SCOPED_TRACE(std::string(widgetkit::name(family)));
        const Picture empty = draw(std::nullopt, family);
        const Picture cyanBackground =
            draw(ui::AnyView().modifier(widgetkit::containerBackground(
                     widgetkit::ContainerBackgroundPlacement::widget, WidgetBackground(ui::Color::cyan()))),
                 family);
        const Picture pinkBackground =
            draw(ui::AnyView().modifier(widgetkit::containerBackground(
                     widgetkit::ContainerBackgroundPlacement::widget, WidgetBackground(ui::Color::pink()))),
                 family);
        EXPECT_EQ(empty.at(glowProbe(empty)), cyanBackground.at(glowProbe(empty)));
        EXPECT_NE(empty.at(glowProbe(empty)), pinkBackground.at(glowProbe(empty)));
    }
}

TEST(WidgetViewPicture, LightAppearanceLightensTheGlowButNotTheRingOrTitle) {
    for (const WidgetFamily family : families) {
        SCOPED_TRACE(std::string(widgetkit::name(family)));
        const Picture dark = draw(snapshot(97), family, ui::ColorScheme::dark);
        const Picture light = draw(snapshot(97), family, ui::ColorScheme::light);
        // The glow takes green's light value...
        EXPECT_NE(light.at(glowProbe(light)), dark.at(glowProbe(dark)));
        const Picture lightBackground =
            draw(ui::AnyView().modifier(widgetkit::containerBackground(
                     widgetkit::ContainerBackgroundPlacement::widget, WidgetBackground(ui::Color::green()))),
                 family, ui::ColorScheme::light);
        EXPECT_EQ(light.at(glowProbe(light)), lightBackground.at(glowProbe(light)));
        // ...while the content keeps the dark one.
        const ui::RGBA darkGreen = ui::Color::green().resolve(ui::ColorScheme::dark);
        EXPECT_TRUE(channelsWithin(light.at(arcEndProbe(light, family, 97)), darkGreen, 0.03));
        EXPECT_TRUE(channelsWithin(light.at(arcEndProbe(light, family, 97)),
                                   dark.at(arcEndProbe(dark, family, 97)), 0.01));
        const ui::TextCommand* title = titleCommand(light.rendering.displayList);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(std::get<ui::LinearPaint>(title->paint).stops.back().color, darkGreen);
    }
}

TEST(WidgetViewPicture, AccentedModeTintsTheRingAndDrawsTheRestInOneTone) {
    const Picture picture =
        draw(snapshot(62), WidgetFamily::systemMedium, ui::ColorScheme::dark, ui::RenderingMode::accented);
    const ui::RGBA tint = widgetkit::WidgetContainer::kAccentTint;
    EXPECT_TRUE(channelsWithin(picture.at(arcEndProbe(picture, WidgetFamily::systemMedium, 62)), tint, 0.03));
    // The background is a dim grey, whatever the grade's glow.
    const ui::RGBA backdrop = picture.at(glowProbe(picture));
    EXPECT_NEAR(backdrop.red, backdrop.green, 0.01);
    EXPECT_NEAR(backdrop.green, backdrop.blue, 0.01);
    EXPECT_LT(backdrop.red, 0.2);
    // The title's gradient is now plain white: no orange left in its lower half.
    EXPECT_EQ(pixelsOfTitleGradient(picture, HealthGrade::fair.color().resolve(ui::ColorScheme::dark)), 0);
    EXPECT_GE(pixelsOfTitleGradient(picture, ui::RGBA{1, 1, 1, 1}), 4);
}

}  // namespace
}  // namespace vexla
