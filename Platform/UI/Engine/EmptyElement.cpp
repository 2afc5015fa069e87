#include "UI/Engine/EmptyElement.h"

namespace ui::detail {
namespace {

class EmptyElement final : public Element {
  public:
    void draw(DrawContext&) const override {}
    [[nodiscard]] std::string type() const override { return "EmptyView"; }

  protected:
    Size computeSize(const ProposedSize&, LayoutContext&) override { return Size{}; }
    void placeChildren(LayoutContext&) override {}
};

}  // namespace

ElementPtr makeEmptyElement() {
    return std::make_unique<EmptyElement>();
}

}  // namespace ui::detail
