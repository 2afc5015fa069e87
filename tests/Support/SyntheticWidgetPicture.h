#pragma once

// A widget picture for window tests, built without the view layer: an opaque rounded rectangle in
// which every pixel has a colour of its own (so that an offset, a scaling or a filter shows), clear
// outside its corners, with two nested links and a widget URL.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "WidgetKit/Host/Desktop/WindowContent.h"

namespace desktop_test {

inline constexpr double kPictureCornerRadius = 22;
inline constexpr const char* kOuterLinkURL = "vexlamac://outer";
inline constexpr const char* kInnerLinkURL = "vexlamac://inner";

// Premultiplied ARGB of the picture's pixel (x, y) at `scale`.
inline std::uint32_t syntheticPixel(int x, int y, int width, int height, double scale) {
    const double radius = kPictureCornerRadius * scale;
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    // Distance past the rounded edge, for pixels in a corner's square.
    const double nearX = std::clamp(cx, radius, width - radius);
    const double nearY = std::clamp(cy, radius, height - radius);
    const double distance = std::hypot(cx - nearX, cy - nearY);
    const double coverage = std::clamp(radius - distance + 0.5, 0.0, 1.0);
    const auto alpha = static_cast<std::uint32_t>(std::lround(coverage * 255));
    const std::uint32_t red = static_cast<std::uint32_t>(x) & 0xffu;
    const std::uint32_t green = static_cast<std::uint32_t>(y) & 0xffu;
    const std::uint32_t blue = 0x40u + ((static_cast<std::uint32_t>(x) >> 8) * 0x40u) +
                               ((static_cast<std::uint32_t>(y) >> 8) * 0x20u);
    const auto premultiply = [alpha](std::uint32_t channel) { return (channel * alpha + 127) / 255; };
    return alpha << 24 | premultiply(red) << 16 | premultiply(green) << 8 | premultiply(blue);
}

// The picture of a widget of `points` at `scale` device pixels per point.
inline widgetkit::WindowContent syntheticWindowContent(ui::Size points, double scale, std::string widgetURL) {
    widgetkit::WindowContent content;
    content.pixelWidth = static_cast<int>(std::lround(points.width * scale));
    content.pixelHeight = static_cast<int>(std::lround(points.height * scale));
    content.pixelStride = content.pixelWidth * 4;
    content.scale = scale;
    content.pixels.resize(static_cast<std::size_t>(content.pixelStride) *
                          static_cast<std::size_t>(content.pixelHeight));
    for (int y = 0; y < content.pixelHeight; ++y) {
        for (int x = 0; x < content.pixelWidth; ++x) {
            const std::uint32_t pixel = syntheticPixel(x, y, content.pixelWidth, content.pixelHeight, scale);
            std::memcpy(content.pixels.data() + static_cast<std::size_t>(y) * content.pixelStride +
                            static_cast<std::size_t>(x) * 4,
                        &pixel, sizeof pixel);
        }
    }
    content.links = {{ui::Rect{10, 100, 150, 60}, kOuterLinkURL}, {ui::Rect{20, 110, 50, 40}, kInnerLinkURL}};
    content.widgetURL = std::move(widgetURL);
    return content;
}

}  // namespace desktop_test
