#include "UI/Rendering/Cairo/CairoPaint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "UI/ConicGradient.h"
#include "UI/Rendering/Cairo/CairoSupport.h"
#include "UI/Rendering/RenderModeColors.h"

namespace ui::cairo {
namespace {

constexpr double kMaxConicPixels = 4096.0 * 4096.0;

void addStops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops) {
    for (const GradientStop& stop : stops) {
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green,
                                          stop.color.blue, stop.color.alpha);
    }
}

bool allClear(const std::vector<GradientStop>& stops) {
    return std::all_of(stops.begin(), stops.end(), [](const GradientStop& s) { return s.color.alpha == 0; });
}

// One outline painted with one paint: the source is set for the paint, then the outline appended
// and filled or stroked.
class OutlinePainter {
  public:
    OutlinePainter(cairo_t* cr, Operation operation, const std::function<void()>& outline,
                   const PaintColors& colors, double conicDensity)
        : cr_(cr), operation_(operation), outline_(outline), colors_(colors), conicDensity_(conicDensity) {}

    void paint(const RGBA& color) { paintResolved(colors_.resolved(color)); }

    void paint(const LinearPaint& linear) {
        if (!isFinite(linear.start) || !isFinite(linear.end)) return;
        const std::vector<GradientStop> stops = colors_.resolved(linear.stops);
        if (stops.empty() || allClear(stops)) return;
        const PatternPtr pattern(
            cairo_pattern_create_linear(linear.start.x, linear.start.y, linear.end.x, linear.end.y));
        addStops(pattern.get(), stops);
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return;
        cairo_set_source(cr_, pattern.get());
        outline_();
        finish();
    }

    void paint(const RadialPaint& radial) {
        const double r0 = radial.startRadius;
        const double r1 = radial.endRadius;
        if (!isFinite(radial.center) || !std::isfinite(r0) || !std::isfinite(r1) || r0 < 0 || r1 < 0) return;
        const std::vector<GradientStop> stops = colors_.resolved(radial.stops);
        if (stops.empty() || allClear(stops)) return;
        // Equal radii leave no band to interpolate: everything is beyond the end radius.
        if (r0 == r1) {
            paintResolved(stops.back().color);
            return;
        }
        const GradientStop& outer = r1 > r0 ? stops.back() : stops.front();
        // With a clear outer colour nothing outside the outer circle changes, so the fill is
        // limited to its bounding square: radial gradients are costly per pixel.
        const bool limitToCircle = outer.color.alpha == 0;
        const double reach = std::max(r0, r1);
        if (limitToCircle) {
            cairo_save(cr_);
            cairo_rectangle(cr_, radial.center.x - reach, radial.center.y - reach, 2 * reach, 2 * reach);
            cairo_clip(cr_);
        }
        const PatternPtr pattern(cairo_pattern_create_radial(radial.center.x, radial.center.y, r0,
                                                             radial.center.x, radial.center.y, r1));
        addStops(pattern.get(), stops);
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        if (cairo_pattern_status(pattern.get()) == CAIRO_STATUS_SUCCESS) {
            cairo_set_source(cr_, pattern.get());
            outline_();
            finish();
        }
        if (limitToCircle) cairo_restore(cr_);
    }

    // The conic gradient is computed as a raster covering only what the shape can touch, in
    // device pixels, and painted as a surface pattern: vector surfaces keep every other shape.
    void paint(const ConicPaint& conic) {
        ConicPaint resolved = conic;
        resolved.stops = colors_.resolved(conic.stops);
        if (resolved.stops.empty() || allClear(resolved.stops)) return;

        outline_();
        const std::optional<Rect> area = deviceArea();
        if (!area) return;
        double density = conicDensity_;
        if (area->width * area->height * density * density > kMaxConicPixels) {
            density = std::sqrt(kMaxConicPixels / (area->width * area->height));
        }
        const int width = std::max(1, static_cast<int>(std::ceil(area->width * density)));
        const int height = std::max(1, static_cast<int>(std::ceil(area->height * density)));

        const SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return;
        cairo_surface_flush(surface.get());
        auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
        const int strideWords = cairo_image_surface_get_stride(surface.get()) / 4;
        if (data == nullptr) return;

        cairo_matrix_t ctm;
        cairo_get_matrix(cr_, &ctm);
        const Affine deviceToRaster{density, 0, 0, density, -area->x * density, -area->y * density};
        const Affine userToRaster = deviceToRaster.concatenating(fromCairo(ctm));
        const std::span<std::uint32_t> pixels(data, static_cast<std::size_t>(strideWords) * height);
        if (!rasterizeConic(resolved, userToRaster, pixels, width, height, strideWords)) return;
        cairo_surface_mark_dirty(surface.get());

        const PatternPtr pattern(cairo_pattern_create_for_surface(surface.get()));
        const cairo_matrix_t patternMatrix = toCairo(userToRaster);
        cairo_pattern_set_matrix(pattern.get(), &patternMatrix);
        cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
        // No padding (vector surfaces do not all honour it): the raster has a margin instead.
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_NONE);
        if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return;
        cairo_set_source(cr_, pattern.get());
        finish();
    }

  private:
    void paintResolved(const RGBA& c) {
        if (c.alpha == 0) return;
        cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha);
        outline_();
        finish();
    }

    void finish() {
        if (operation_ == Operation::fill) {
            cairo_fill(cr_);
        } else {
            cairo_stroke(cr_);
        }
    }

    // The device-space box (whole device units, with a margin of one) that the current path can
    // paint under the current clip; nothing when that is empty.
    std::optional<Rect> deviceArea() {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (operation_ == Operation::fill) {
            cairo_fill_extents(cr_, &x1, &y1, &x2, &y2);
        } else {
            cairo_stroke_extents(cr_, &x1, &y1, &x2, &y2);
        }
        const std::optional<DeviceBounds> bounds = clippedDeviceBounds(cr_, x1, y1, x2, y2);
        if (!bounds || !std::isfinite(bounds->minX) || !std::isfinite(bounds->minY) ||
            !std::isfinite(bounds->maxX) || !std::isfinite(bounds->maxY)) {
            return std::nullopt;
        }
        const double minX = std::floor(bounds->minX) - 1;
        const double minY = std::floor(bounds->minY) - 1;
        const double maxX = std::ceil(bounds->maxX) + 1;
        const double maxY = std::ceil(bounds->maxY) + 1;
        return Rect{minX, minY, maxX - minX, maxY - minY};
    }

    cairo_t* cr_;
    Operation operation_;
    const std::function<void()>& outline_;
    const PaintColors& colors_;
    double conicDensity_;
};

}  // namespace

RGBA PaintColors::resolved(const RGBA& color) const {
    RGBA c = sanitized(colorForRenderingMode(sanitized(color), role, options));
    c.alpha *= alphaFactor;
    return c;
}

std::vector<GradientStop> PaintColors::resolved(const std::vector<GradientStop>& stops) const {
    std::vector<GradientStop> result = sanitizedStops(stops);
    for (GradientStop& stop : result) stop.color = resolved(stop.color);
    return result;
}

bool setStrokeStyle(cairo_t* cr, const StrokeStyle& style) {
    if (!std::isfinite(style.lineWidth) || !(style.lineWidth > 0)) return false;
    cairo_set_line_width(cr, style.lineWidth);
    switch (style.lineCap) {
        case LineCap::butt:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            break;
        case LineCap::round:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            break;
        case LineCap::square:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
            break;
    }
    switch (style.lineJoin) {
        case LineJoin::miter:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            break;
        case LineJoin::round:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            break;
        case LineJoin::bevel:
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
            break;
    }
    cairo_set_miter_limit(cr, std::isfinite(style.miterLimit) ? std::max(1.0, style.miterLimit) : 10.0);
    // Cairo refuses (and stops drawing altogether on) negative or all-zero dashes: draw solid.
    const bool dashValid = !style.dash.empty() &&
                           std::all_of(style.dash.begin(), style.dash.end(),
                                       [](double d) { return std::isfinite(d) && d >= 0; }) &&
                           std::any_of(style.dash.begin(), style.dash.end(), [](double d) { return d > 0; });
    if (dashValid) {
        cairo_set_dash(cr, style.dash.data(), static_cast<int>(style.dash.size()),
                       std::isfinite(style.dashPhase) ? style.dashPhase : 0.0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    return true;
}

void paintOutline(cairo_t* cr, const Paint& paint, Operation operation, const std::function<void()>& outline,
                  const PaintColors& colors, double conicDensity) {
    cairo_new_path(cr);
    OutlinePainter painter(cr, operation, outline, colors, conicDensity);
    std::visit([&painter](const auto& p) { painter.paint(p); }, paint);
    cairo_new_path(cr);
}

}  // namespace ui::cairo
