#pragma once

// Elements are made from view nodes for one layout pass (environment resolved, user bodies
// expanded) and hold the frames layout gives. Every element answers sizeThatFits for a
// proposal, is then placed in a frame (widget coordinates), and finally draws into the display
// list.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UI/Engine/DrawContext.h"
#include "UI/Engine/LayoutContext.h"
#include "UI/Geometry.h"
#include "UI/Layout.h"
#include "UI/ProposedSize.h"

namespace ui::detail {

class Element;
using ElementPtr = std::unique_ptr<Element>;

class Element {
  public:
    virtual ~Element() = default;

    // Memoised: stacks ask the same child several times for one proposal.
    Size sizeThatFits(const ProposedSize& proposal, LayoutContext& context);

    // Records the frame and places the children inside it.
    void place(const Rect& frame, LayoutContext& context) {
        frame_ = frame;
        placeChildren(context);
    }

    virtual void draw(DrawContext& context) const = 0;

    // Distance from the top of this view, at `size`, to its first (or last) text baseline;
    // absent for views without text.
    virtual std::optional<double> baseline(bool last, Size size, LayoutContext& context);

    [[nodiscard]] virtual std::string type() const = 0;
    virtual void describe(LayoutNode& node) const;
    [[nodiscard]] virtual std::vector<const Element*> children() const { return {}; }

    [[nodiscard]] virtual double layoutPriority() const { return 0; }
    [[nodiscard]] virtual bool isSpacer() const { return false; }
    // Symbols and shapes: drawn for the eye, hidden from a reader.
    [[nodiscard]] virtual bool isDecoration() const { return false; }

    [[nodiscard]] const Rect& frame() const { return frame_; }

  protected:
    virtual Size computeSize(const ProposedSize& proposal, LayoutContext& context) = 0;
    virtual void placeChildren(LayoutContext& context) = 0;

    Rect frame_;

  private:
    struct Measured {
        ProposedSize proposal;
        Size size;
    };
    std::vector<Measured> measured_;
};

}  // namespace ui::detail
