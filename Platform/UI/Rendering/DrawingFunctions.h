#pragma once

// The drawing back end's own implementations, which the entry points in UI/Renderer.h and
// UI/PNGEncoder.h reach through DrawingBackEnd.

#include <optional>

#include "UI/Accessibility.h"
#include "UI/Bitmap.h"
#include "UI/DisplayList.h"
#include "UI/RenderOptions.h"
#include "UI/RenderOutput.h"

namespace ui::drawing {

std::optional<Bitmap> rasterize(const DisplayList& list, const RenderOptions& options);
bool writeSVG(const DisplayList& list, const RenderOptions& options, const DocumentText& text,
              const ByteSink& sink);
bool writePDF(const DisplayList& list, const RenderOptions& options, const ByteSink& sink);
bool writePNG(const Bitmap& bitmap, const ByteSink& sink);

}  // namespace ui::drawing
