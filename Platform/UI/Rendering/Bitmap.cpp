#include "UI/Bitmap.h"

#include <algorithm>

namespace ui {

std::optional<Bitmap> Bitmap::transparent(int width, int height, double scale) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    if (!(scale > 0)) return std::nullopt;
    return Bitmap(width, height, scale);
}

std::span<const std::uint32_t> Bitmap::row(int y) const {
    if (y < 0 || y >= height_) return {};
    return std::span<const std::uint32_t>(pixels_).subspan(static_cast<std::size_t>(y) * width_,
                                                           static_cast<std::size_t>(width_));
}

std::optional<RGBA> Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
    const std::uint32_t word = pixels_[static_cast<std::size_t>(y) * width_ + x];
    const double alpha = static_cast<double>(word >> 24) / 255.0;
    if (alpha == 0) return RGBA{};
    const auto channel = [&](int shift) {
        return std::min(1.0, static_cast<double>((word >> shift) & 0xFF) / 255.0 / alpha);
    };
    return RGBA{channel(16), channel(8), channel(0), alpha};
}

}  // namespace ui
