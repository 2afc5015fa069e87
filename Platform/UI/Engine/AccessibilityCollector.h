#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "UI/Accessibility.h"
#include "UI/Geometry.h"

namespace ui::detail {

class Element;

// Gathers the reader's elements while the placed tree is drawn, so they follow what is drawn:
// drawing effects move them, a view drawn at no opacity has none, and only what lies inside the
// widget counts.
class AccessibilityCollector {
  public:
    explicit AccessibilityCollector(Rect bounds) : bounds_(bounds) {}

    // A text drawn in `frame` (widget coordinates). Texts without a visible character are skipped.
    void addText(const Element& source, const std::string& text, const Rect& frame);

    // Where a link's label begins: everything added after it belongs to the link.
    [[nodiscard]] std::size_t beginLink() const { return collected_.size(); }
    // The link's label is drawn: its texts become the button's label, links inside it its children.
    void endLink(const Element& source, std::size_t begin, const std::string& url, const Rect& frame);

    // The container over the bounds, and what each element's source node is.
    AccessibilityElement finish();
    [[nodiscard]] const std::map<const Element*, AccessibilityExposed>& marks() const { return marks_; }

  private:
    struct Collected {
        AccessibilityElement element;
        const Element* source = nullptr;
    };

    [[nodiscard]] std::optional<Rect> visible(const Rect& frame) const;

    Rect bounds_;
    std::vector<Collected> collected_;
    std::map<const Element*, AccessibilityExposed> marks_;
};

}  // namespace ui::detail
