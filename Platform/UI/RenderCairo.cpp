#include "UI/RenderCairo.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UI/ConicGradient.h"
#include "UI/PangoSupport.h"
#include "UI/RenderModeColors.h"

namespace ui {
namespace {

// Each opacity group is a surface the size of the target: beyond this depth the opacity is
// multiplied into the paints instead (exact unless shapes inside overlap).
constexpr int maxOpacityGroups = 16;
constexpr double maxFontSize = 2048;
constexpr double maxConicPixels = 4096.0 * 4096.0;
constexpr double maxLinkCoordinate = 1e6;

struct PatternDestroy {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDestroy>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

bool isFinite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool isFinite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
bool isFinite(const Path& path) {
    return std::all_of(path.elements.begin(), path.elements.end(), [](const PathElement& e) {
        return std::all_of(std::begin(e.points), std::end(e.points), [](Point p) { return isFinite(p); });
    });
}
bool isFinite(const Affine& a) {
    return std::isfinite(a.xx) && std::isfinite(a.yx) && std::isfinite(a.xy) && std::isfinite(a.yy) &&
           std::isfinite(a.x0) && std::isfinite(a.y0);
}

cairo_matrix_t toCairo(const Affine& a) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, a.xx, a.yx, a.xy, a.yy, a.x0, a.y0);
    return m;
}
Affine fromCairo(const cairo_matrix_t& m) {
    return Affine{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

double unit(double v) {
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}
RGBA sanitized(const RGBA& c) {
    return RGBA{unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha)};
}

void appendPath(cairo_t* cr, const Path& path) {
    for (const PathElement& e : path.elements) {
        switch (e.kind) {
            case PathElement::Kind::moveTo:
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
                break;
            case PathElement::Kind::lineTo:
                cairo_line_to(cr, e.points[0].x, e.points[0].y);
                break;
            case PathElement::Kind::curveTo:
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
                break;
            case PathElement::Kind::close:
                cairo_close_path(cr);
                break;
        }
    }
}

// Pango warns about bytes that are not text.
std::string validText(std::string_view text) {
    std::string cleaned(text);
    std::erase(cleaned, '\0');
    if (g_utf8_validate(cleaned.data(), static_cast<gssize>(cleaned.size()), nullptr)) return cleaned;
    gchar* valid = g_utf8_make_valid(cleaned.data(), static_cast<gssize>(cleaned.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

// A number for cairo's attribute syntax, read the same in every numeric locale. Cairo reads a
// number with a '.' by the locale's decimal separator (and refuses the tag under a decimal
// comma), but one without it with sscanf, which takes an exponent in any locale: so three
// decimals are written as digits times 1e-3 ("300.250" as "300250e-3", the same double).
std::string attributeNumber(double v) {
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 3);
    if (error != std::errc{}) return "0";
    std::string digits(buffer.data(), end);
    std::erase(digits, '.');
    return digits + "e-3";
}

// Single-quoted string for cairo's attribute syntax: backslash escapes the next character.
std::string attributeString(std::string_view s) {
    std::string quoted = "'";
    for (const char c : s) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

// A URI as PDF link annotations can carry it: Cairo copies it into a PDF string unescaped, so
// the bytes that would end or escape that string, and any that are not printable ASCII (which
// a URI may not hold anyway), are percent-encoded.
std::string pdfURI(std::string_view uri) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : uri) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '(' || c == ')' || c == '\\') {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

void addStops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops) {
    for (const GradientStop& stop : stops) {
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green,
                                          stop.color.blue, stop.color.alpha);
    }
}

bool allClear(const std::vector<GradientStop>& stops) {
    return std::all_of(stops.begin(), stops.end(), [](const GradientStop& s) { return s.color.alpha == 0; });
}

enum class Operation { fill, stroke };

class Painter {
  public:
    Painter(cairo_t* cr, const RenderOptions& options, const CairoTarget& target)
        : cr_(cr), options_(options), target_(target) {
        cairo_matrix_t base;
        cairo_get_matrix(cr_, &base);
        transforms_.push_back(TransformLevel{base, false});
    }

    void run(const DisplayList& list) {
        for (const DisplayCommand& command : list.commands) {
            if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) break;
            std::visit([this](const auto& c) { handle(c); }, command);
        }
        while (!states_.empty()) popState();
        cairo_set_matrix(cr_, &transforms_.front().matrix);
        cairo_new_path(cr_);
    }

  private:
    struct TransformLevel {
        cairo_matrix_t matrix;  // the last invertible one when `singular`
        bool singular = false;  // a transform collapsed space: nothing below it shows
    };
    struct State {
        enum class Kind { clip, opacity } kind;
        enum class Effect { none, saved, group, invisible, alphaFactor } effect;
        double opacity = 1;
    };

    [[nodiscard]] bool hidden() const { return transforms_.back().singular || invisibleStates_ > 0; }
    [[nodiscard]] std::optional<GroupRole> role() const {
        if (roles_.empty()) return std::nullopt;
        return roles_.back();
    }

    // --- State commands -------------------------------------------------------------------

    void handle(const PushTransform& push) {
        const TransformLevel& top = transforms_.back();
        if (top.singular || !isFinite(push.transform)) {
            transforms_.push_back(TransformLevel{top.matrix, true});
            return;
        }
        const cairo_matrix_t local = toCairo(push.transform);
        cairo_matrix_t combined;
        cairo_matrix_multiply(&combined, &local, &top.matrix);  // local first, then the current one
        cairo_matrix_t inverse = combined;
        if (!isFinite(fromCairo(combined)) || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
            transforms_.push_back(TransformLevel{top.matrix, true});
            return;
        }
        transforms_.push_back(TransformLevel{combined, false});
        cairo_set_matrix(cr_, &combined);
    }

    void handle(const PopTransform&) {
        if (transforms_.size() <= 1) return;
        transforms_.pop_back();
        cairo_set_matrix(cr_, &transforms_.back().matrix);
    }

    void handle(const PushClip& clip) {
        cairo_save(cr_);
        cairo_new_path(cr_);
        // A clip that cannot be worked out clips everything rather than nothing.
        if (!transforms_.back().singular && isFinite(clip.path)) appendPath(cr_, clip.path);
        cairo_clip(cr_);
        states_.push_back(State{State::Kind::clip, State::Effect::saved});
    }

    void handle(const PopClip&) { unwindTo(State::Kind::clip); }

    void handle(const PushOpacity& push) {
        const double opacity = std::isnan(push.opacity) ? 1.0 : std::clamp(push.opacity, 0.0, 1.0);
        State state{State::Kind::opacity, State::Effect::none, opacity};
        if (opacity <= 0) {
            state.effect = State::Effect::invisible;
            ++invisibleStates_;
        } else if (opacity < 1 && groups_ < maxOpacityGroups) {
            state.effect = State::Effect::group;
            cairo_push_group(cr_);
            ++groups_;
        } else if (opacity < 1) {
            state.effect = State::Effect::alphaFactor;
            alphaFactor_ *= opacity;
        }
        states_.push_back(state);
    }

    void handle(const PopOpacity&) { unwindTo(State::Kind::opacity); }

    void handle(const BeginGroup& group) { roles_.push_back(group.role); }

    void handle(const EndGroup&) {
        if (!roles_.empty()) roles_.pop_back();
    }

    // A pop closes the innermost state of its kind and any opened inside it; a pop with nothing
    // of its kind open is ignored.
    void unwindTo(State::Kind kind) {
        const auto found =
            std::find_if(states_.rbegin(), states_.rend(), [kind](const State& s) { return s.kind == kind; });
        if (found == states_.rend()) return;
        const std::size_t keep = states_.size() - 1 - static_cast<std::size_t>(found - states_.rbegin());
        while (states_.size() > keep) popState();
        // Restoring Cairo's state also restored the matrix of that time.
        cairo_set_matrix(cr_, &transforms_.back().matrix);
    }

    void popState() {
        const State state = states_.back();
        states_.pop_back();
        switch (state.effect) {
            case State::Effect::none:
                break;
            case State::Effect::saved:
                cairo_restore(cr_);
                break;
            case State::Effect::group:
                cairo_pop_group_to_source(cr_);
                cairo_paint_with_alpha(cr_, state.opacity);
                --groups_;
                break;
            case State::Effect::invisible:
                --invisibleStates_;
                break;
            case State::Effect::alphaFactor:
                alphaFactor_ = 1;
                for (const State& s : states_) {
                    if (s.effect == State::Effect::alphaFactor) alphaFactor_ *= s.opacity;
                }
                break;
        }
    }

    // --- Drawing commands -----------------------------------------------------------------

    void handle(const FillCommand& fill) {
        if (hidden() || !isFinite(fill.path) || fill.path.empty()) return;
        paintShape(fill.paint, Operation::fill, [&] { appendPath(cr_, fill.path); });
    }

    void handle(const StrokeCommand& stroke) {
        if (hidden() || !isFinite(stroke.path) || stroke.path.empty()) return;
        if (!setStrokeStyle(stroke.style)) return;
        paintShape(stroke.paint, Operation::stroke, [&] { appendPath(cr_, stroke.path); });
    }

    void handle(const TextCommand& text) {
        if (hidden() || text.text.empty() || !isFinite(text.origin)) return;
        if (!(text.font.size > 0 && text.font.size <= maxFontSize)) return;
        if (!context_) context_ = pango::createContext();
        const pango::LayoutPtr layout = pango::createLayout(context_.get(), text.font, validText(text.text));
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
        pango::prepareCairo(cr_, layout.get());
        const double baseline = static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE;
        const Point topLeft{text.origin.x, text.origin.y - baseline};

        // Solid text stays text (glyphs, selectable in PDF); gradients fill the glyph outlines.
        if (const RGBA* solid = std::get_if<RGBA>(&text.paint)) {
            const RGBA color = resolvedColor(*solid);
            if (color.alpha == 0) return;
            cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
            cairo_new_path(cr_);
            cairo_move_to(cr_, topLeft.x, topLeft.y);
            pango_cairo_show_layout(cr_, layout.get());
            cairo_new_path(cr_);
            return;
        }
        paintShape(text.paint, Operation::fill, [&] {
            cairo_move_to(cr_, topLeft.x, topLeft.y);
            pango_cairo_layout_path(cr_, layout.get());
        });
    }

    // Only PDF has clickable areas; elsewhere links are the host's business.
    void handle(const LinkRegion& link) {
        if (target_.kind != CairoTarget::Kind::pdf) return;
        const Rect& r = link.rect;
        if (!isFinite(r) || !(r.width > 0) || !(r.height > 0) || link.url.empty()) return;
        if (std::max({std::abs(r.x), std::abs(r.y), r.width, r.height}) > maxLinkCoordinate) return;
        const std::string attributes = "rect=[" + attributeNumber(r.x) + " " + attributeNumber(r.y) + " " +
                                       attributeNumber(r.width) + " " + attributeNumber(r.height) +
                                       "] uri=" + attributeString(pdfURI(link.url));
        // The rectangle is in widget coordinates, already transformed.
        cairo_set_matrix(cr_, &transforms_.front().matrix);
        cairo_tag_begin(cr_, CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(cr_, CAIRO_TAG_LINK);
        cairo_set_matrix(cr_, &transforms_.back().matrix);
    }

    // --- Paints ---------------------------------------------------------------------------

    [[nodiscard]] RGBA resolvedColor(const RGBA& color) const {
        RGBA c = sanitized(colorForRenderingMode(sanitized(color), role(), options_));
        c.alpha *= alphaFactor_;
        return c;
    }

    [[nodiscard]] std::vector<GradientStop> resolvedStops(const std::vector<GradientStop>& stops) const {
        std::vector<GradientStop> result = sanitizedStops(stops);
        for (GradientStop& stop : result) stop.color = resolvedColor(stop.color);
        return result;
    }

    bool setStrokeStyle(const StrokeStyle& style) {
        if (!std::isfinite(style.lineWidth) || !(style.lineWidth > 0)) return false;
        cairo_set_line_width(cr_, style.lineWidth);
        switch (style.lineCap) {
            case LineCap::butt:
                cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
                break;
            case LineCap::round:
                cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
                break;
            case LineCap::square:
                cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
                break;
        }
        switch (style.lineJoin) {
            case LineJoin::miter:
                cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
                break;
            case LineJoin::round:
                cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
                break;
            case LineJoin::bevel:
                cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
                break;
        }
        cairo_set_miter_limit(cr_, std::isfinite(style.miterLimit) ? std::max(1.0, style.miterLimit) : 10.0);
        // Cairo refuses (and stops drawing altogether on) negative or all-zero dashes: draw solid.
        const bool dashValid =
            !style.dash.empty() &&
            std::all_of(style.dash.begin(), style.dash.end(),
                        [](double d) { return std::isfinite(d) && d >= 0; }) &&
            std::any_of(style.dash.begin(), style.dash.end(), [](double d) { return d > 0; });
        if (dashValid) {
            cairo_set_dash(cr_, style.dash.data(), static_cast<int>(style.dash.size()),
                           std::isfinite(style.dashPhase) ? style.dashPhase : 0.0);
        } else {
            cairo_set_dash(cr_, nullptr, 0, 0);
        }
        return true;
    }

    void finish(Operation op) {
        if (op == Operation::fill) {
            cairo_fill(cr_);
        } else {
            cairo_stroke(cr_);
        }
    }

    void paintShape(const Paint& paint, Operation op, const std::function<void()>& outline) {
        cairo_new_path(cr_);
        std::visit([&](const auto& p) { paintWith(p, op, outline); }, paint);
        cairo_new_path(cr_);
    }

    void paintWith(const RGBA& color, Operation op, const std::function<void()>& outline) {
        const RGBA c = resolvedColor(color);
        if (c.alpha == 0) return;
        cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha);
        outline();
        finish(op);
    }

    void paintWith(const LinearPaint& linear, Operation op, const std::function<void()>& outline) {
        if (!isFinite(linear.start) || !isFinite(linear.end)) return;
        const std::vector<GradientStop> stops = resolvedStops(linear.stops);
        if (stops.empty() || allClear(stops)) return;
        const PatternPtr pattern(
            cairo_pattern_create_linear(linear.start.x, linear.start.y, linear.end.x, linear.end.y));
        addStops(pattern.get(), stops);
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS) return;
        cairo_set_source(cr_, pattern.get());
        outline();
        finish(op);
    }

    void paintWith(const RadialPaint& radial, Operation op, const std::function<void()>& outline) {
        const double r0 = radial.startRadius;
        const double r1 = radial.endRadius;
        if (!isFinite(radial.center) || !std::isfinite(r0) || !std::isfinite(r1) || r0 < 0 || r1 < 0) return;
        const std::vector<GradientStop> stops = resolvedStops(radial.stops);
        if (stops.empty() || allClear(stops)) return;
        // Equal radii leave no band to interpolate: everything is beyond the end radius.
        if (r0 == r1) {
            paintWithResolved(stops.back().color, op, outline);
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
            outline();
            finish(op);
        }
        if (limitToCircle) cairo_restore(cr_);
    }

    void paintWithResolved(const RGBA& c, Operation op, const std::function<void()>& outline) {
        if (c.alpha == 0) return;
        cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha);
        outline();
        finish(op);
    }

    // The conic gradient is computed as a raster covering only what the shape can touch, in
    // device pixels, and painted as a surface pattern: vector surfaces keep every other shape.
    void paintWith(const ConicPaint& conic, Operation op, const std::function<void()>& outline) {
        ConicPaint resolved = conic;
        resolved.stops = resolvedStops(conic.stops);
        if (resolved.stops.empty() || allClear(resolved.stops)) return;

        outline();
        const std::optional<Rect> area = deviceArea(op);
        if (!area) return;
        double density = target_.conicDensity;
        if (area->width * area->height * density * density > maxConicPixels) {
            density = std::sqrt(maxConicPixels / (area->width * area->height));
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
        finish(op);
    }

    // The device-space box (whole device units, with a margin of one) that the current path can
    // paint under the current clip; nothing when that is empty.
    std::optional<Rect> deviceArea(Operation op) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (op == Operation::fill) {
            cairo_fill_extents(cr_, &x1, &y1, &x2, &y2);
        } else {
            cairo_stroke_extents(cr_, &x1, &y1, &x2, &y2);
        }
        double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
        cairo_clip_extents(cr_, &cx1, &cy1, &cx2, &cy2);
        x1 = std::max(x1, cx1);
        y1 = std::max(y1, cy1);
        x2 = std::min(x2, cx2);
        y2 = std::min(y2, cy2);
        if (!(x2 > x1) || !(y2 > y1)) return std::nullopt;

        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (const Point corner : {Point{x1, y1}, Point{x2, y1}, Point{x1, y2}, Point{x2, y2}}) {
            double x = corner.x, y = corner.y;
            cairo_user_to_device(cr_, &x, &y);
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
        if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) {
            return std::nullopt;
        }
        minX = std::floor(minX) - 1;
        minY = std::floor(minY) - 1;
        maxX = std::ceil(maxX) + 1;
        maxY = std::ceil(maxY) + 1;
        return Rect{minX, minY, maxX - minX, maxY - minY};
    }

    cairo_t* cr_;
    const RenderOptions& options_;
    const CairoTarget& target_;
    pango::ContextPtr context_;
    std::vector<TransformLevel> transforms_;
    std::vector<State> states_;
    std::vector<GroupRole> roles_;
    int groups_ = 0;
    int invisibleStates_ = 0;
    double alphaFactor_ = 1;
};

}  // namespace

void drawDisplayList(cairo_t* cr, const DisplayList& list, const RenderOptions& options,
                     const CairoTarget& target) {
    if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
    cairo_save(cr);
    Painter(cr, options, target).run(list);
    cairo_restore(cr);
}

}  // namespace ui
