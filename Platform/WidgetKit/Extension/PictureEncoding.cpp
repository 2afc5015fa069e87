/*
 * Gathers the renderer's output chunks in one string and returns it only when the whole rendering
 * succeeded.
 */
#include "WidgetKit/Extension/PictureEncoding.h"

#include <span>

#include "UI/Renderer.h"

namespace widgetkit {

std::optional<std::string> encodedPicture(const ui::DisplayList& list, const ui::RenderOptions& options,
                                          ui::OutputFormat format, const ui::DocumentText& text) {
    std::string bytes;
    const bool encoded =
        ui::writeRendering(list, options, format, text, [&bytes](std::span<const unsigned char> chunk) {
            bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return true;
        });
    // Chunks may already have arrived before a failure; dropping them keeps a partial picture from
    // the caller.
    if (!encoded) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace widgetkit
