#pragma once

// What only the drawing back end does: measuring text (Pango) and turning display lists into
// pictures (Cairo, libpng). Programs that draw in their own process (tests, benchmarks) link it in;
// the others load it from a module the first time something is measured or drawn, so that commands
// which never draw load none of those libraries.

#include <optional>
#include <string>

#include "UI/Accessibility.h"
#include "UI/Bitmap.h"
#include "UI/DisplayList.h"
#include "UI/RenderOptions.h"
#include "UI/RenderOutput.h"
#include "UI/TextMeasurer.h"

namespace ui {

struct DrawingBackEnd {
    // This thread's measurer, which renderers on this thread draw with too.
    const TextMeasurer& (*textMeasurerForThisThread)();
    std::optional<Bitmap> (*rasterize)(const DisplayList& list, const RenderOptions& options);
    bool (*writeSVG)(const DisplayList& list, const RenderOptions& options, const DocumentText& text,
                     const ByteSink& sink);
    bool (*writePDF)(const DisplayList& list, const RenderOptions& options, const ByteSink& sink);
    bool (*writePNG)(const Bitmap& bitmap, const ByteSink& sink);
};

// The back end, found once per process: linked in, else loaded from the module
// `kDrawingModuleFile`; null when it cannot be had.
const DrawingBackEnd* drawingBackEnd();
// Why there is no back end (the loader's words); absent when there is one.
std::optional<std::string> drawingUnavailableReason();

inline constexpr const char* kDrawingModuleFile = "libui-drawing.so";
inline constexpr const char* kDrawingBackEndSymbol = "ui_drawing_back_end";

}  // namespace ui

// Defined by the back end.
extern "C" const ui::DrawingBackEnd* ui_drawing_back_end();
