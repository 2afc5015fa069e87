// The widget's views: root, background, brand header, empty state, small and medium layouts, disk
// bar and health ring. Every view is a pure function of its fields, rebuilt for every rendering.
#include "VexlaShared/WidgetView.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Foundation/ByteCountFormatter.h"
#include "VexlaShared/HealthGrade.h"
#include "WidgetKit/WidgetPreferences.h"

namespace vexla {

namespace {

using ui::AnyView;
using ui::Color;
using ui::Font;

constexpr const char* wholeWidgetURL = "vexlamac://open/health";
constexpr const char* cleanURL = "vexlamac://clean";

// Every byte count the widget shows goes through the platform's formatter in its file style.
std::string byteCountText(std::int64_t byteCount) {
    return foundation::ByteCountFormatter::stringFromByteCount(
        byteCount, foundation::ByteCountFormatter::CountStyle::file);
}

// The frame every layout stands in: it claims the whole content area, the stack at the leading
// edge and centred vertically.
AnyView fillingContentArea(const AnyView& layout) {
    return layout.frame(ui::FrameOptions{
        .maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::leading});
}

// The grade title's fill: white at the top of the text, the grade's colour at its bottom.
ui::LinearGradient titleGradient(const HealthGrade& grade) {
    return ui::LinearGradient(ui::Gradient({Color::white(), grade.color()}), ui::UnitPoint::top,
                              ui::UnitPoint::bottom);
}

// The grade's title is already translated, so it is shown verbatim.
AnyView gradeTitle(const HealthGrade& grade, double size) {
    return ui::Text(ui::verbatim(grade.title()))
        .font(Font::system(size, Font::Weight::bold, Font::Design::rounded))
        .foregroundStyle(titleGradient(grade))
        .lineLimit(1)
        .minimumScaleFactor(0.7);
}

// The used share of the disk: 1 − free/total, not clamped here; 0 when the total is not positive.
double usedFraction(const WidgetSnapshot& snapshot) {
    if (snapshot.diskTotal <= 0) {
        return 0;
    }
    return 1.0 - static_cast<double>(snapshot.diskFree) / static_cast<double>(snapshot.diskTotal);
}

// A capsule as high as the bar, its fill at least as wide as it is high, so an empty or nearly empty
// disk still shows a round dot at the leading end.
class DiskBar {
  public:
    explicit DiskBar(double used) : used_(used) {}

    [[nodiscard]] AnyView body() const {
        // Clamped to 0...1 only here, where it is drawn; anything not above 0 (NaN too) is empty.
        const double fraction = used_ > 0 ? std::min(used_, 1.0) : 0.0;
        return ui::GeometryReader([fraction](const ui::GeometryProxy& proxy) {
                   return AnyView(ui::ZStack(
                       ui::Alignment::leading,
                       {ui::Capsule(ui::RoundedCornerStyle::continuous).fill(Color::white().opacity(0.14)),
                        ui::Capsule(ui::RoundedCornerStyle::continuous)
                            .fill(ui::LinearGradient(
                                ui::Gradient({Color::sRGB(0.25, 0.85, 1.0), Color::sRGB(0.62, 0.38, 1.0)}),
                                ui::UnitPoint::leading, ui::UnitPoint::trailing))
                            .frame(std::max(proxy.size.width * fraction, barHeight), std::nullopt)}));
               })
            .frame(std::nullopt, barHeight);
    }

  private:
    static constexpr double barHeight = 6;
    double used_;
};

}  // namespace

// MARK: Root

VexlaWidgetView::VexlaWidgetView(std::optional<WidgetSnapshot> snapshot, widgetkit::WidgetFamily family)
    : snapshot_(snapshot), family_(family) {}

AnyView VexlaWidgetView::body() const {
    AnyView layout;
    if (!snapshot_) {
        layout = empty();
    } else if (family_ == widgetkit::WidgetFamily::systemSmall) {
        layout = small(*snapshot_);
    } else {
        // Every other family, were a host to offer one, gets the medium layout.
        layout = medium(*snapshot_);
    }
    const Color glow = snapshot_ ? snapshot_->grade().color() : Color::cyan();
    // The background is attached outside the dark scheme, so it is drawn in the host's appearance.
    return ui::Group({layout})
        .foregroundStyle(Color::white())
        .environment(ui::ColorScheme::dark)
        .modifier(widgetkit::widgetURL(ui::URL::string(wholeWidgetURL)))
        .modifier(widgetkit::containerBackground(widgetkit::ContainerBackgroundPlacement::widget,
                                                 ui::Alignment::center, WidgetBackground(glow)));
}

// MARK: Shared pieces

AnyView VexlaWidgetView::brand() const {
    return ui::HStack(ui::VerticalAlignment::center, 4,
                      {ui::Image(ui::systemName("sparkles")), ui::Text(ui::verbatim("Vexla"))})
        .font(Font::caption2().weight(Font::Weight::semibold))
        .foregroundStyle(Color::white().opacity(0.6));
}

AnyView VexlaWidgetView::empty() const {
    return fillingContentArea(
        ui::VStack(ui::HorizontalAlignment::leading, 6,
                   {brand(), ui::Spacer(0),
                    // Wraps onto as many lines as it needs and is never cut short in height.
                    // TRANSLATORS: shown while the app has not yet written a health report.
                    ui::Text("Open Vexla to check your Mac's health.")
                        .font(Font::callout().weight(Font::Weight::medium))
                        .fixedSize(false, true)}));
}

// MARK: Small

AnyView VexlaWidgetView::small(const WidgetSnapshot& snapshot) const {
    const HealthGrade grade = snapshot.grade();
    return fillingContentArea(
        ui::VStack(ui::HorizontalAlignment::leading, 0,
                   {brand(), ui::Spacer(4), AnyView(WidgetRing(snapshot.healthScore, 7)).frame(64, 64),
                    ui::Spacer(4), gradeTitle(grade, 15),
                    // TRANSLATORS: free space on the start-up disk; %@ is a size such as "312.4 GB".
                    // One line in the small widget, never shrunk: keep it short.
                    ui::Text(ui::LocalizedStringKey("%@ free", {byteCountText(snapshot.diskFree)}))
                        .font(Font::caption())
                        .foregroundStyle(Color::white().opacity(0.65))
                        .lineLimit(1)}));
}

// MARK: Medium

ui::Text VexlaWidgetView::junkLine(const WidgetSnapshot& snapshot) const {
    if (!snapshot.safeJunk) {
        // TRANSLATORS: the app has not looked for junk files yet; at most two lines.
        return ui::Text("Open Vexla to look for junk");
    }
    if (*snapshot.safeJunk > 0) {
        // TRANSLATORS: %@ is a size such as "6.38 GB" of junk files the app can safely remove; at
        // most two lines, beside the "Clean" button.
        return ui::Text(ui::LocalizedStringKey("%@ of junk to clean", {byteCountText(*snapshot.safeJunk)}));
    }
    // TRANSLATORS: the app found no junk files to remove.
    return ui::Text("No junk right now");
}

AnyView VexlaWidgetView::medium(const WidgetSnapshot& snapshot) const {
    const HealthGrade grade = snapshot.grade();

    std::vector<AnyView> junkRow{junkLine(snapshot)
                                     .font(Font::caption().weight(Font::Weight::medium))
                                     .foregroundStyle(Color::white().opacity(0.85))
                                     .lineLimit(2)
                                     .fixedSize(false, true),
                                 ui::Spacer(4)};
    if (snapshot.safeJunk && *snapshot.safeJunk > 0) {
        // The capsule is part of the label, so a click anywhere on it opens the clean link.
        junkRow.push_back(ui::Link(
            ui::URL(cleanURL),
            // TRANSLATORS: a verb, on a small button: remove the junk files now.
            ui::Text("Clean")
                .font(Font::caption().weight(Font::Weight::semibold))
                .padding(ui::Edge::horizontal, 10)
                .padding(ui::Edge::vertical, 4)
                .background(Color::white().opacity(0.18), ui::Capsule(ui::RoundedCornerStyle::continuous))));
    }

    return fillingContentArea(ui::HStack(
        ui::VerticalAlignment::center, 16,
        {AnyView(WidgetRing(snapshot.healthScore, 9)).frame(92, 92),
         ui::VStack(ui::HorizontalAlignment::leading, 8,
                    {ui::HStack(ui::VerticalAlignment::firstTextBaseline, std::nullopt,
                                {gradeTitle(grade, 17), ui::Spacer(4), brand()}),
                     ui::VStack(ui::HorizontalAlignment::leading, 4,
                                {DiskBar(usedFraction(snapshot)),
                                 // TRANSLATORS: free space and the disk's capacity, sizes such as
                                 // "312.4 GB" and "994.66 GB"; written "%1$@" and "%2$@", they may
                                 // change places. One line, never shrunk.
                                 ui::Text(ui::LocalizedStringKey("%@ free of %@",
                                                                 {byteCountText(snapshot.diskFree),
                                                                  byteCountText(snapshot.diskTotal)}))
                                     .font(Font::caption())
                                     .foregroundStyle(Color::white().opacity(0.7))
                                     .lineLimit(1)}),
                     ui::HStack(ui::VerticalAlignment::center, 8, std::move(junkRow))})}));
}

// MARK: Background

WidgetBackground::WidgetBackground(Color glow) : glow_(glow) {}

AnyView WidgetBackground::body() const {
    const ui::LinearGradient base(ui::Gradient({Color::sRGB(0.05, 0.07, 0.20), Color::sRGB(0.09, 0.16, 0.42),
                                                Color::sRGB(0.25, 0.13, 0.48)}),
                                  ui::UnitPoint::topLeading, ui::UnitPoint::bottomTrailing);
    // Centred a little above the top edge near the trailing corner; radii in points, not scaled.
    const ui::RadialGradient glow(ui::Gradient({glow_.opacity(0.38), glow_.opacity(0.10), Color::clear()}),
                                  ui::UnitPoint{0.95, -0.10}, 0, 260);
    const ui::RadialGradient secondGlow(ui::Gradient({Color::pink().opacity(0.22), Color::clear()}),
                                        ui::UnitPoint{0.05, 1.15}, 0, 220);
    return ui::ZStack(ui::Alignment::center, {AnyView(ui::ShapeStyle(base)), AnyView(ui::ShapeStyle(glow)),
                                              AnyView(ui::ShapeStyle(secondGlow))});
}

// MARK: Ring

WidgetRing::WidgetRing(std::int64_t score, double lineWidth) : score_(score), lineWidth_(lineWidth) {}

AnyView WidgetRing::body() const {
    const Color color = HealthGrade(score_).color();
    const double fraction = static_cast<double>(score_) / 100.0;
    // Multiplied before dividing, as the gauge has always computed it.
    const double endDegrees = static_cast<double>(score_) * 360.0 / 100.0;
    const ui::AngularGradient arcPaint(ui::Gradient({color.opacity(0.5), color}), ui::UnitPoint::center,
                                       ui::Angle::degrees(0), ui::Angle::degrees(endDegrees));
    return ui::ZStack(
               ui::Alignment::center,
               {ui::Circle().stroke(color.opacity(0.18), ui::StrokeStyle{.lineWidth = lineWidth_}),
                // The outline starts at 3 o'clock; turned back a quarter it starts at 12.
                ui::Circle()
                    .trim(0, fraction)
                    .stroke(arcPaint, ui::StrokeStyle{.lineWidth = lineWidth_, .lineCap = ui::LineCap::round})
                    .rotationEffect(ui::Angle::degrees(-90)),
                // TRANSLATORS: the health score inside the ring, a whole number from 0 to 100; keep it
                // as it is unless your language writes its digits otherwise.
                ui::Text(ui::LocalizedStringKey("%lld", {score_}))
                    .font(Font::system(lineWidth_ * 3.3, Font::Weight::bold, Font::Design::rounded)
                              .monospacedDigit())
                    .minimumScaleFactor(0.5)})
        .padding(lineWidth_ / 2)
        .widgetAccentable(true);
}

}  // namespace vexla
