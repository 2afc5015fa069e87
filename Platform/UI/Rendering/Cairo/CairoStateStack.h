#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

#include "UI/DisplayList.h"
#include "UI/Geometry.h"

namespace ui::cairo {

// The drawing state while a display list is painted: one stack of states, each opened by a
// transform, clip, opacity or group command and holding everything in force inside it, so a
// state is pushed and popped whole.
class CairoStateStack {
  public:
    enum class Kind { base, transform, clip, opacity, group };

    // The state at the bottom is `cr`'s own, never popped.
    explicit CairoStateStack(cairo_t* cr);

    void pushTransform(const Affine& transform);
    void pushClip(const Path& path);
    void pushOpacity(double opacity);
    void pushGroup(GroupRole role);

    // Closes the innermost state of `kind` and any opened inside it; nothing when none of its
    // kind is open.
    void pop(Kind kind);
    // Closes every state and gives `cr` back its own matrix.
    void popAll();

    // Whether nothing drawn now shows: a singular transform or a zero opacity is in force.
    [[nodiscard]] bool hidden() const { return top().singular || top().invisible; }
    // The innermost group in force.
    [[nodiscard]] std::optional<GroupRole> role() const { return top().role; }
    // Opacity multiplied into the paints rather than drawn as a group.
    [[nodiscard]] double alphaFactor() const { return top().alphaFactor; }
    [[nodiscard]] const cairo_matrix_t& baseMatrix() const { return states_.front().matrix; }
    [[nodiscard]] const cairo_matrix_t& matrix() const { return top().matrix; }

  private:
    // What closing a state undoes in Cairo.
    enum class Effect { none, restore, paintGroup };

    struct State {
        Kind kind = Kind::base;
        Effect effect = Effect::none;
        double groupOpacity = 1;  // for paintGroup
        cairo_matrix_t matrix{};  // the last invertible one when `singular`
        bool singular = false;    // a transform collapsed space: nothing below it shows
        bool invisible = false;
        double alphaFactor = 1;
        int opacityGroups = 0;  // open, this state's included
        std::optional<GroupRole> role;
    };

    [[nodiscard]] const State& top() const { return states_.back(); }
    void popTop();

    cairo_t* cr_;
    std::vector<State> states_;
};

}  // namespace ui::cairo
