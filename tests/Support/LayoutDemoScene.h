#pragma once

// A medium-size demo scene built from the view toolkit alone: a gradient background with two
// glows, a ring of a conic gradient around a rounded number, five lines of text, a bar and a
// capsule link. Layout tests, the pixel golden and the layout benchmark share it.

#include <cstdint>
#include <string>

#include "UI/Views.h"

namespace ui::demo {

inline constexpr Size mediumSize{364, 170};

// Where the demo content says a click outside its links goes (the dump's root "widgetURL").
struct OpenURLKey {
    using Value = std::string;
};

struct DemoRing {
    std::int64_t score;
    double lineWidth;
    Color color;

    AnyView body() const {
        const double end = static_cast<double>(score) * 360.0 / 100.0;
        return ZStack(Alignment::center,
                      {Circle().stroke(color.opacity(0.18), StrokeStyle{.lineWidth = lineWidth}),
                       Circle()
                           .trim(0, static_cast<double>(score) / 100.0)
                           .stroke(AngularGradient(Gradient({color.opacity(0.5), color}), UnitPoint::center,
                                                   Angle::degrees(0), Angle::degrees(end)),
                                   StrokeStyle{.lineWidth = lineWidth, .lineCap = LineCap::round})
                           .rotationEffect(Angle::degrees(-90), UnitPoint::center),
                       Text(LocalizedStringKey("%lld", {score}))
                           .font(Font::system(lineWidth * 3.3, Font::Weight::bold, Font::Design::rounded))
                           .monospacedDigit()
                           .minimumScaleFactor(0.5)})
            .padding(lineWidth / 2)
            .widgetAccentable(true);
    }
};

inline AnyView demoBackground(const Color& glow) {
    return ZStack(
        {Rectangle().fill(
             LinearGradient(Gradient({Color::sRGB(0.05, 0.07, 0.20), Color::sRGB(0.09, 0.16, 0.42),
                                      Color::sRGB(0.25, 0.13, 0.48)}),
                            UnitPoint::topLeading, UnitPoint::bottomTrailing)),
         Rectangle().fill(RadialGradient(Gradient({glow.opacity(0.38), glow.opacity(0.10), Color::clear()}),
                                         UnitPoint{0.95, -0.10}, 0, 260)),
         Rectangle().fill(RadialGradient(Gradient({Color::pink().opacity(0.22), Color::clear()}),
                                         UnitPoint{0.05, 1.15}, 0, 220))});
}

inline AnyView demoBar(double used) {
    return GeometryReader([used](const GeometryProxy& proxy) -> AnyView {
               return ZStack(Alignment::leading,
                             {Capsule(RoundedCornerStyle::continuous).fill(Color::white().opacity(0.14)),
                              Capsule(RoundedCornerStyle::continuous)
                                  .fill(LinearGradient(
                                      Gradient({Color::sRGB(0.25, 0.85, 1.0), Color::sRGB(0.62, 0.38, 1.0)}),
                                      UnitPoint::leading, UnitPoint::trailing))
                                  .frame(std::max(proxy.size.width * used, 6.0), 6)});
           })
        .frame(std::nullopt, 6);
}

// The content alone, as a widget would lay it out inside its 16 pt margins.
inline AnyView demoContent() {
    const Color grade = Color::green();
    const AnyView brand =
        HStack(VerticalAlignment::center, 4, {Image(systemName("sparkles")), Text(verbatim("Vexla"))})
            .font(Font::caption2().weight(Font::Weight::semibold))
            .foregroundStyle(Color::white().opacity(0.6));
    const AnyView title = Text(verbatim("Excellent"))
                              .font(Font::system(17, Font::Weight::bold, Font::Design::rounded))
                              .foregroundStyle(LinearGradient(Gradient({Color::white(), grade}),
                                                              UnitPoint::top, UnitPoint::bottom))
                              .lineLimit(1)
                              .minimumScaleFactor(0.7);
    const AnyView column = VStack(
        HorizontalAlignment::leading, 8,
        {HStack(VerticalAlignment::firstTextBaseline, std::nullopt, {title, Spacer(4), brand}),
         VStack(HorizontalAlignment::leading, 4,
                {demoBar(0.62),
                 Text(LocalizedStringKey("%@ free of %@", {std::string("181.2 GB"), std::string("494.4 GB")}))
                     .font(Font::caption())
                     .foregroundStyle(Color::white().opacity(0.7))
                     .lineLimit(1)}),
         HStack(VerticalAlignment::center, 8,
                {Text(LocalizedStringKey("%@ of junk to clean", {std::string("3.2 GB")}))
                     .font(Font::caption().weight(Font::Weight::medium))
                     .foregroundStyle(Color::white().opacity(0.85))
                     .lineLimit(2)
                     .fixedSize(false, true),
                 Spacer(4),
                 Link(URL("vexlamac://clean"), Text("Clean")
                                                   .font(Font::caption().weight(Font::Weight::semibold))
                                                   .padding(Edge::horizontal, 10)
                                                   .padding(Edge::vertical, 4)
                                                   .background(Color::white().opacity(0.18),
                                                               Capsule(RoundedCornerStyle::continuous)))})});
    return HStack(VerticalAlignment::center, 16, {AnyView(DemoRing{92, 9, grade}).frame(92, 92), column})
        .frame(FrameOptions{.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::leading})
        .foregroundStyle(Color::white())
        .environment(ColorScheme::dark)
        .preference<OpenURLKey>("vexlamac://open/health");
}

// The whole picture: background, content in its margins, clipped to the widget's outline.
inline AnyView demoScene() {
    return ZStack({demoBackground(Color::green()), demoContent().padding(16)})
        .clipShape(RoundedRectangle(22, RoundedCornerStyle::continuous));
}

}  // namespace ui::demo
