/*
 * Plays a display list into a Cairo context. The context is saved, then the commands are walked in
 * order: a run of fills may go to paintSmoothLayers as one batch, and any other command goes to
 * the handle overload for its type. Push and pop overloads change only the state stack; drawing
 * overloads read its role, opacity factor and hidden flag before they paint. What is still pushed
 * at the end is popped before the outer restore, since clips and opacity groups nest inside that
 * save.
 */
#include "UI/Rendering/Cairo/CairoPainter.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <variant>

#include "UI/Rendering/Cairo/CairoPaint.h"
#include "UI/Rendering/Cairo/CairoSmoothLayers.h"
#include "UI/Rendering/Cairo/CairoStateStack.h"
#include "UI/Rendering/Cairo/CairoSupport.h"
#include "UI/Rendering/Cairo/CairoText.h"
#include "UI/Rendering/Cairo/PDFLinkAttributes.h"

namespace ui {
namespace {

constexpr double kMaxLinkCoordinate = 1e6;

// Turns each command into Cairo calls: state commands change the one stack of states, drawing
// commands paint in the state in force.
class Painter {
  public:
    Painter(cairo_t* cr, const RenderOptions& options, const CairoTarget& target)
        : cr_(cr), options_(options), target_(target), states_(cr) {}

    void run(const DisplayList& list) {
        const std::span<const DisplayCommand> commands(list.commands);
        for (std::size_t i = 0; i < commands.size();) {
            if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) break;
            if (target_.reducesSmoothLayers && !states_.hidden()) {
                // The result says how far to advance: 3 layers drawn at i = 5 resume at 8, while 0
                // falls through to ordinary dispatch. Hidden states are ruled out beforehand
                // because the call receives colours but not the hidden flag.
                const std::size_t drawn = cairo::paintSmoothLayers(cr_, commands.subspan(i), colors());
                if (drawn > 0) {
                    i += drawn;
                    continue;
                }
            }
            std::visit([this](const auto& c) { handle(c); }, commands[i]);
            ++i;
        }
        // Runs after an early break too. An opacity group left open would keep its content off the
        // surface, and the caller's cairo_restore would no longer pair with its cairo_save.
        states_.popAll();
        // The current path is not part of what cairo_save keeps, so it is dropped by hand.
        cairo_new_path(cr_);
    }

  private:
    using Kind = cairo::CairoStateStack::Kind;

    // --- State commands -------------------------------------------------------------------

    void handle(const PushTransform& push) { states_.pushTransform(push.transform); }
    void handle(const PopTransform&) { states_.pop(Kind::transform); }
    void handle(const PushClip& clip) { states_.pushClip(clip.path); }
    void handle(const PopClip&) { states_.pop(Kind::clip); }
    void handle(const PushOpacity& push) { states_.pushOpacity(push.opacity); }
    void handle(const PopOpacity&) { states_.pop(Kind::opacity); }
    void handle(const BeginGroup& group) { states_.pushGroup(group.role); }
    void handle(const EndGroup&) { states_.pop(Kind::group); }

    // --- Drawing commands -----------------------------------------------------------------

    void handle(const FillCommand& fill) {
        if (states_.hidden() || !cairo::isFinite(fill.path) || fill.path.empty()) return;
        cairo::paintOutline(
            cr_, fill.paint, cairo::Operation::fill, [&] { cairo::appendPath(cr_, fill.path); }, colors(),
            target_.conicDensity);
    }

    void handle(const StrokeCommand& stroke) {
        if (states_.hidden() || !cairo::isFinite(stroke.path) || stroke.path.empty()) return;
        if (!cairo::setStrokeStyle(cr_, stroke.style)) return;
        cairo::paintOutline(
            cr_, stroke.paint, cairo::Operation::stroke, [&] { cairo::appendPath(cr_, stroke.path); },
            colors(), target_.conicDensity);
    }

    void handle(const TextCommand& text) {
        if (states_.hidden()) return;
        text_.draw(cr_, text, colors(), target_.conicDensity);
    }

    // Only PDF has clickable areas; elsewhere links are the host's business.
    void handle(const LinkRegion& link) {
        if (target_.kind != CairoTarget::Kind::pdf) return;
        const Rect& r = link.rect;
        if (!cairo::isFinite(r) || !(r.width > 0) || !(r.height > 0) || link.url.empty()) return;
        // Width and height are already known to be positive, so only the origin needs abs: x =
        // -2e6 is refused, x = -5e5 passes.
        if (std::max({std::abs(r.x), std::abs(r.y), r.width, r.height}) > kMaxLinkCoordinate) return;
        const std::string attributes = cairo::pdfLinkAttributes(r, link.url);
        // The rectangle is in widget coordinates, already transformed.
        cairo_set_matrix(cr_, &states_.baseMatrix());
        cairo_tag_begin(cr_, CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(cr_, CAIRO_TAG_LINK);
        // Later drawing relies on the context holding the matrix of the top state.
        cairo_set_matrix(cr_, &states_.matrix());
    }

    // Built afresh for each use, because any push or pop may change the role or the opacity
    // factor.
    [[nodiscard]] cairo::PaintColors colors() const {
        return cairo::PaintColors{options_, states_.role(), states_.alphaFactor()};
    }

    cairo_t* cr_;
    // Held by reference: both must outlive the painter, which drawDisplayList ensures by using it
    // as a temporary.
    const RenderOptions& options_;
    const CairoTarget& target_;
    cairo::CairoStateStack states_;
    cairo::CairoTextPainter text_;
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
