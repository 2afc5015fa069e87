#pragma once

#include <filesystem>

#include "UI/Bitmap.h"
#include "UI/RenderOutput.h"

namespace ui {

// Encodes a bitmap as an 8-bit RGBA PNG (straight alpha, sRGB, pixel density of its scale),
// row by row into the sink as the compressed data fills libpng's chunks: nothing holds the whole
// file. Tuned for speed over size: zlib level 1, run-length matching and the UP filter only, about
// five times faster than the library defaults for a widget-sized picture. False when the sink gives up.
bool writePNG(const Bitmap& bitmap, const ByteSink& sink);
bool writePNG(const Bitmap& bitmap, const std::filesystem::path& path);

}  // namespace ui
