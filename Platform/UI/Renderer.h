#pragma once

#include <filesystem>
#include <optional>

#include "UI/Accessibility.h"
#include "UI/Bitmap.h"
#include "UI/DisplayList.h"
#include "UI/PNGEncoder.h"
#include "UI/RenderFormat.h"
#include "UI/RenderOptions.h"
#include "UI/RenderOutput.h"

namespace ui {

// Scales accepted for bitmaps, in device pixels per point.
constexpr double kMinRenderScale = 0.25;
constexpr double kMaxRenderScale = 8;

// Draws a display list into a bitmap of ceil(size × scale) pixels on each side, transparent
// where nothing is drawn. Nothing when the size or scale is unusable or the bitmap would be too big.
std::optional<Bitmap> rasterize(const DisplayList& list, const RenderOptions& options);

// Vector documents of size × size points. Shapes and glyphs stay vectors; conic gradients are
// embedded as images at the options' scale. PDF link regions become URI link annotations
// (Cairo keeps annotations only on a page that has something drawn on it).
// False when the size is unusable or the sink gives up.
bool writeSVG(const DisplayList& list, const RenderOptions& options, const ByteSink& sink);
bool writeSVG(const DisplayList& list, const RenderOptions& options, int fd);
bool writeSVG(const DisplayList& list, const RenderOptions& options, const std::filesystem::path& path);
// The same with a title and description for readers (see documentText), right after the root
// start tag as <title> and <desc>.
bool writeSVG(const DisplayList& list, const RenderOptions& options, const DocumentText& text,
              const ByteSink& sink);
bool writeSVG(const DisplayList& list, const RenderOptions& options, const DocumentText& text, int fd);
bool writeSVG(const DisplayList& list, const RenderOptions& options, const DocumentText& text,
              const std::filesystem::path& path);

bool writePDF(const DisplayList& list, const RenderOptions& options, const ByteSink& sink);
bool writePDF(const DisplayList& list, const RenderOptions& options, int fd);
bool writePDF(const DisplayList& list, const RenderOptions& options, const std::filesystem::path& path);

// Renders in the given format: PNG rasterises at the options' scale first.
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const ByteSink& sink);
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format, int fd);
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const std::filesystem::path& path);
// The same with a title and description for readers, which only SVG carries: PNG and PDF come out
// as without them.
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const DocumentText& text, const ByteSink& sink);
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const DocumentText& text, int fd);
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const DocumentText& text, const std::filesystem::path& path);

}  // namespace ui
