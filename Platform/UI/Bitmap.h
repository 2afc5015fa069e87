#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "UI/Color.h"

namespace ui {

// A rendered image in Cairo's ARGB32 layout: one native-endian 32-bit word per pixel, alpha in
// the top byte, colour premultiplied by alpha, rows top to bottom with no padding.
class Bitmap {
  public:
    // Largest side accepted; far beyond any widget size at any scale.
    static constexpr int kMaxSide = 8192;

    // A transparent bitmap, or nothing when a side is not in 1...kMaxSide.
    static std::optional<Bitmap> transparent(int width, int height, double scale);

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] double scale() const { return scale_; }  // device pixels per point
    [[nodiscard]] int strideBytes() const { return width_ * 4; }

    [[nodiscard]] std::span<const std::uint32_t> premultipliedPixels() const { return pixels_; }
    [[nodiscard]] std::span<std::uint32_t> premultipliedPixels() { return pixels_; }
    [[nodiscard]] std::span<const std::uint32_t> row(int y) const;

    // The colour at a pixel with straight alpha, or nothing outside the bitmap.
    [[nodiscard]] std::optional<RGBA> pixel(int x, int y) const;

  private:
    Bitmap(int width, int height, double scale)
        : width_(width), height_(height), scale_(scale), pixels_(static_cast<std::size_t>(width) * height) {}

    int width_ = 0;
    int height_ = 0;
    double scale_ = 1;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace ui
