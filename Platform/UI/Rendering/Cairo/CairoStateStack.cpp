/*
 * Keeps nested transforms, clips, opacities and groups as a stack of complete states, each
 * starting as a copy of the one below. Every entry records what its removal must do in Cairo:
 * nothing, a restore, or painting a finished group. Cairo nests its saves and groups in the same
 * order, so entries leave strictly from the top. The bottom entry holds the initial matrix and is
 * never popped.
 */
#include "UI/Rendering/Cairo/CairoStateStack.h"

#include <algorithm>
#include <cmath>

#include "UI/Rendering/Cairo/CairoSupport.h"

namespace ui::cairo {
namespace {

// Each opacity group is a surface the size of the target: beyond this depth the opacity is
// multiplied into the paints instead (exact unless shapes inside overlap).
constexpr int kMaxOpacityGroups = 16;

}  // namespace

CairoStateStack::CairoStateStack(cairo_t* cr) : cr_(cr) {
    State base;
    cairo_get_matrix(cr_, &base.matrix);
    states_.push_back(base);
}

void CairoStateStack::pushTransform(const Affine& transform) {
    State state = top();
    state.kind = Kind::transform;
    state.effect = Effect::none;
    // Everything nested in a singular transform stays singular, even under a valid one. The entry
    // is pushed all the same so that its pop finds a partner.
    if (state.singular || !isFinite(transform)) {
        state.singular = true;
        states_.push_back(state);
        return;
    }
    const cairo_matrix_t local = toCairo(transform);
    cairo_matrix_t combined;
    cairo_matrix_multiply(&combined, &local, &top().matrix);  // local first, then the current one
    // Inversion overwrites its argument, so a copy is tested; a scale of (2, 0) has determinant 0
    // and fails here.
    cairo_matrix_t inverse = combined;
    if (!isFinite(fromCairo(combined)) || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
        state.singular = true;
        states_.push_back(state);
        return;
    }
    state.matrix = combined;
    states_.push_back(state);
    cairo_set_matrix(cr_, &combined);
}

void CairoStateStack::pushClip(const Path& path) {
    State state = top();
    state.kind = Kind::clip;
    state.effect = Effect::restore;
    cairo_save(cr_);
    cairo_new_path(cr_);
    // A clip that cannot be worked out clips everything rather than nothing.
    if (!state.singular && isFinite(path)) appendPath(cr_, path);
    // With no path appended this clips away everything. Only the restore made by the matching pop
    // can widen the clip again.
    cairo_clip(cr_);
    states_.push_back(state);
}

void CairoStateStack::pushOpacity(double opacity) {
    const double clamped = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
    State state = top();
    state.kind = Kind::opacity;
    state.effect = Effect::none;
    if (clamped <= 0) {
        state.invisible = true;
    } else if (clamped < 1 && state.opacityGroups < kMaxOpacityGroups) {
        state.effect = Effect::paintGroup;
        state.groupOpacity = clamped;
        ++state.opacityGroups;
        cairo_push_group(cr_);
    } else if (clamped < 1) {
        // With 16 groups open, a further 0.5 makes a factor of 1 into 0.5, and another 0.5 makes
        // it 0.25. Popping returns to the older factor.
        state.alphaFactor *= clamped;
    }
    states_.push_back(state);
}

void CairoStateStack::pushGroup(GroupRole role) {
    State state = top();
    state.kind = Kind::group;
    state.effect = Effect::none;
    state.role = role;
    states_.push_back(state);
}

void CairoStateStack::pop(Kind kind) {
    const auto found =
        std::find_if(states_.rbegin(), states_.rend() - 1, [kind](const State& s) { return s.kind == kind; });
    if (found == states_.rend() - 1) return;
    // With 5 entries and the match second from the top, keep is 5 - 1 - 1 = 3: the match goes, and
    // so does the unclosed entry above it.
    const std::size_t keep = states_.size() - 1 - static_cast<std::size_t>(found - states_.rbegin());
    while (states_.size() > keep) popTop();
    // Restoring Cairo's state also restored the matrix of that time.
    cairo_set_matrix(cr_, &top().matrix);
}

void CairoStateStack::popAll() {
    while (states_.size() > 1) popTop();
    cairo_set_matrix(cr_, &top().matrix);
}

void CairoStateStack::popTop() {
    const State state = states_.back();
    states_.pop_back();
    switch (state.effect) {
        case Effect::none:
            break;
        case Effect::restore:
            cairo_restore(cr_);
            break;
        case Effect::paintGroup:
            // The group is painted once as a whole, so shapes overlapping inside it do not show
            // through each other.
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, state.groupOpacity);
            break;
    }
}

}  // namespace ui::cairo
