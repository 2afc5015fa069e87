/*
 * Decides whether a picture's numbers and bytes agree well enough to hand to Cairo, and which URL
 * a click leads to. Both link questions go through one search, so wherever hasLinkAt says yes,
 * urlAt answers with that link's own URL.
 */
#include "WidgetKit/Host/Desktop/WindowContent.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace widgetkit {
namespace {

// Cairo's own limit on an image's side.
constexpr int kMaximumSide = 32767;

const WindowLink* innermostLinkAt(const std::vector<WindowLink>& links, ui::Point point) {
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        if (link->rect.contains(point)) return &*link;
    }
    return nullptr;
}

}  // namespace

bool WindowContent::hasValidPicture() const {
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > kMaximumSide || pixelHeight > kMaximumSide) {
        return false;
    }
    if (!std::isfinite(scale) || scale <= 0) return false;
    // The stride Cairo asks for is the least it accepts: rows are whole 32-bit words.
    const int leastStride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth);
    if (leastStride <= 0 || pixelStride < leastStride || pixelStride % 4 != 0) return false;
    // Both factors are positive by now, and 64 bits hold a product that an int could not: 131068
    // bytes by 32767 rows is about 4.29 billion.
    const auto needed = static_cast<std::uint64_t>(pixelStride) * static_cast<std::uint64_t>(pixelHeight);
    return pixels.size() >= needed;
}

std::optional<std::string> WindowContent::urlAt(ui::Point point) const {
    if (const WindowLink* link = innermostLinkAt(links, point)) return link->url;
    return widgetURL;
}

bool WindowContent::hasLinkAt(ui::Point point) const {
    return innermostLinkAt(links, point) != nullptr;
}

}  // namespace widgetkit
