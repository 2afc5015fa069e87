// The renderers' entry points: the overloads for descriptors and files, over the back end's sinks.
#include "UI/Renderer.h"

#include "Foundation/Unreachable.h"
#include "UI/DrawingBackEnd.h"

namespace ui {

std::optional<Bitmap> rasterize(const DisplayList& list, const RenderOptions& options) {
    const DrawingBackEnd* backEnd = drawingBackEnd();
    if (backEnd == nullptr) return std::nullopt;
    return backEnd->rasterize(list, options);
}

bool writeSVG(const DisplayList& list, const RenderOptions& options, const DocumentText& text,
              const ByteSink& sink) {
    const DrawingBackEnd* backEnd = drawingBackEnd();
    return backEnd != nullptr && backEnd->writeSVG(list, options, text, sink);
}
bool writeSVG(const DisplayList& list, const RenderOptions& options, const DocumentText& text, int fd) {
    return writeSVG(list, options, text, fileDescriptorSink(fd));
}
bool writeSVG(const DisplayList& list, const RenderOptions& options, const DocumentText& text,
              const std::filesystem::path& path) {
    return writeFileAtomically(path,
                               [&](const ByteSink& sink) { return writeSVG(list, options, text, sink); });
}
bool writeSVG(const DisplayList& list, const RenderOptions& options, const ByteSink& sink) {
    return writeSVG(list, options, DocumentText{}, sink);
}
bool writeSVG(const DisplayList& list, const RenderOptions& options, int fd) {
    return writeSVG(list, options, DocumentText{}, fd);
}
bool writeSVG(const DisplayList& list, const RenderOptions& options, const std::filesystem::path& path) {
    return writeSVG(list, options, DocumentText{}, path);
}

bool writePDF(const DisplayList& list, const RenderOptions& options, const ByteSink& sink) {
    const DrawingBackEnd* backEnd = drawingBackEnd();
    return backEnd != nullptr && backEnd->writePDF(list, options, sink);
}
bool writePDF(const DisplayList& list, const RenderOptions& options, int fd) {
    return writePDF(list, options, fileDescriptorSink(fd));
}
bool writePDF(const DisplayList& list, const RenderOptions& options, const std::filesystem::path& path) {
    return writeFileAtomically(path, [&](const ByteSink& sink) { return writePDF(list, options, sink); });
}

bool writePNG(const Bitmap& bitmap, const ByteSink& sink) {
    const DrawingBackEnd* backEnd = drawingBackEnd();
    return backEnd != nullptr && backEnd->writePNG(bitmap, sink);
}
bool writePNG(const Bitmap& bitmap, const std::filesystem::path& path) {
    return writeFileAtomically(path, [&](const ByteSink& sink) { return writePNG(bitmap, sink); });
}

bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const DocumentText& text, const ByteSink& sink) {
    switch (format) {
        case OutputFormat::png: {
            const std::optional<Bitmap> bitmap = rasterize(list, options);
            return bitmap && writePNG(*bitmap, sink);
        }
        case OutputFormat::svg:
            return writeSVG(list, options, text, sink);
        case OutputFormat::pdf:
            return writePDF(list, options, sink);
    }
    foundation::unreachable("output format");
}
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const DocumentText& text, int fd) {
    return writeRendering(list, options, format, text, fileDescriptorSink(fd));
}
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const DocumentText& text, const std::filesystem::path& path) {
    return writeFileAtomically(
        path, [&](const ByteSink& sink) { return writeRendering(list, options, format, text, sink); });
}
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const ByteSink& sink) {
    return writeRendering(list, options, format, DocumentText{}, sink);
}
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format, int fd) {
    return writeRendering(list, options, format, DocumentText{}, fd);
}
bool writeRendering(const DisplayList& list, const RenderOptions& options, OutputFormat format,
                    const std::filesystem::path& path) {
    return writeRendering(list, options, format, DocumentText{}, path);
}

}  // namespace ui
