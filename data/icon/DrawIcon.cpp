// Draws the program's icon with the widget's own views: the health ring on the widget's background,
// in a rounded square. Run by the build, once for the scalable picture and once per bitmap size of
// the icon theme, so that the icon never drifts from what the widget draws:
//
//     draw-icon FILE.svg
//     draw-icon FILE.png PIXELS
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "UI/Layout.h"
#include "UI/Renderer.h"
#include "UI/Views.h"
#include "VexlaShared/HealthGrade.h"
#include "VexlaShared/WidgetView.h"

namespace {

// The icon is designed on a square of this many points; bitmaps scale it.
constexpr double kSide = 64;
// A score whose grade is the widget's best, with most of the ring drawn.
constexpr std::int64_t kScore = 86;

ui::DisplayList iconDrawing() {
    const ui::Color glow = vexla::HealthGrade(kScore).color();
    const ui::AnyView icon =
        ui::ZStack(ui::Alignment::center, {ui::AnyView(vexla::WidgetBackground(glow)),
                                           ui::AnyView(vexla::WidgetRing(kScore, 7)).padding(8)})
            .foregroundStyle(ui::Color::white())
            .environment(ui::ColorScheme::dark)
            .clipShape(ui::RoundedRectangle(14, ui::RoundedCornerStyle::continuous));
    return ui::layout(icon, ui::Size{kSide, kSide}).displayList;
}

std::optional<int> pixels(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 8 || value > 1024) {
        return std::nullopt;
    }
    return value;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s FILE.svg\n       %s FILE.png PIXELS\n", program, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
    const char* program = argc > 0 ? arguments[0] : "draw-icon";
    if (argc < 2 || argc > 3) return usage(program);
    const std::filesystem::path file(arguments[1]);
    const ui::DisplayList drawing = iconDrawing();
    bool written = false;
    if (argc == 2 && file.extension() == ".svg") {
        // The ring's gradient is embedded as an image: drawn at 4 pixels per point, it stays smooth
        // at the largest bitmap size.
        written = ui::writeSVG(drawing, ui::RenderOptions{.scale = 4}, file);
    } else if (argc == 3 && file.extension() == ".png") {
        const std::optional<int> side = pixels(arguments[2]);
        if (!side) return usage(program);
        written = ui::writeRendering(drawing, ui::RenderOptions{.scale = *side / kSide},
                                     ui::OutputFormat::png, file);
    } else {
        return usage(program);
    }
    if (!written) {
        std::fprintf(stderr, "%s: cannot write '%s'\n", program, file.c_str());
        return 1;
    }
    return 0;
}
