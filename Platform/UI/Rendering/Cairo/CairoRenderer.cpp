#include "UI/Rendering/DrawingFunctions.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "Foundation/Unreachable.h"
#include "UI/Renderer.h"
#include "UI/Rendering/Cairo/CairoPainter.h"
#include "UI/Rendering/Cairo/SVGDocumentText.h"

namespace ui::drawing {
namespace {

// Vector pages larger than this (points) are surely a mistake.
constexpr double kMaxPageSide = 100000;
// Conic gradients inside vector documents: raster pixels per point.
constexpr double kMaxVectorConicDensity = 4;

bool usableScale(double scale) {
    return std::isfinite(scale) && scale >= kMinRenderScale && scale <= kMaxRenderScale;
}

bool usablePage(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0 &&
           size.width <= kMaxPageSide && size.height <= kMaxPageSide;
}

// Device pixels for a length in points; a hair of rounding error does not add a pixel.
int pixelsFor(double points, double scale) {
    return static_cast<int>(std::ceil(points * scale - 1e-6));
}

struct StreamContext {
    const ByteSink* sink = nullptr;
    bool failed = false;
};

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
    auto* context = static_cast<StreamContext*>(closure);
    if (context->failed) return CAIRO_STATUS_WRITE_ERROR;
    try {
        context->failed = !(*context->sink)(std::span<const unsigned char>(data, length));
    } catch (...) {
        context->failed = true;
    }
    return context->failed ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

enum class VectorKind { svg, pdf };

bool writeVector(const DisplayList& list, const RenderOptions& options, const ByteSink& sink,
                 VectorKind kind) {
    if (!sink || !usablePage(list.size)) return false;
    StreamContext context{&sink};
    cairo_surface_t* surface =
        kind == VectorKind::svg
            ? cairo_svg_surface_create_for_stream(writeToSink, &context, list.size.width, list.size.height)
            : cairo_pdf_surface_create_for_stream(writeToSink, &context, list.size.width, list.size.height);
    if (kind == VectorKind::svg) cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);

    const double density =
        usableScale(options.scale) ? std::clamp(options.scale, 1.0, kMaxVectorConicDensity) : 2.0;
    const CairoTarget target{kind == VectorKind::svg ? CairoTarget::Kind::svg : CairoTarget::Kind::pdf,
                             density};
    cairo_t* cr = cairo_create(surface);
    drawDisplayList(cr, list, options, target);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && !context.failed;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

std::optional<Bitmap> rasterize(const DisplayList& list, const RenderOptions& options) {
    if (!usableScale(options.scale) || !usablePage(list.size)) return std::nullopt;
    std::optional<Bitmap> bitmap =
        Bitmap::transparent(std::max(1, pixelsFor(list.size.width, options.scale)),
                            std::max(1, pixelsFor(list.size.height, options.scale)), options.scale);
    if (!bitmap) return std::nullopt;

    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(bitmap->premultipliedPixels().data()), CAIRO_FORMAT_ARGB32,
        bitmap->width(), bitmap->height(), bitmap->strideBytes());
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, options.scale, options.scale);
    drawDisplayList(cr, list, options, CairoTarget{CairoTarget::Kind::raster, 1, true});
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (!ok) return std::nullopt;
    return bitmap;
}

bool writeSVG(const DisplayList& list, const RenderOptions& options, const DocumentText& text,
              const ByteSink& sink) {
    if (!text.title && !text.description) {
        return writeVector(list, options, sink, VectorKind::svg);
    }
    if (!sink) return false;
    // Cairo streams the document itself; the title and description go in once it is whole.
    std::string document;
    const ByteSink collect = [&document](std::span<const unsigned char> chunk) {
        document.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return true;
    };
    if (!writeVector(list, options, collect, VectorKind::svg)) return false;
    const std::string named = withDocumentText(document, text);
    try {
        return sink(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(named.data()),
                                                   named.size()));
    } catch (...) {
        return false;  // as for a sink that gives up while Cairo writes
    }
}

bool writePDF(const DisplayList& list, const RenderOptions& options, const ByteSink& sink) {
    return writeVector(list, options, sink, VectorKind::pdf);
}

}  // namespace ui::drawing
