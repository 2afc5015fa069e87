#include "UI/Views/Link.h"

#include "UI/Engine/DrawContext.h"
#include "UI/Engine/PassThroughElement.h"
#include "UI/Engine/ViewNode.h"

namespace ui {
namespace detail {
namespace {

// A link is its label; a click inside the label's frame (as drawn, after any transforms) opens
// the destination.
class LinkElement final : public PassThroughElement {
  public:
    LinkElement(ElementPtr label, std::string url)
        : PassThroughElement(std::move(label)), url_(std::move(url)) {}

    void draw(DrawContext& context) const override {
        LinkRegion region{transformedBounds(frame_, context.transform), url_};
        context.links->push_back(region);
        const Rect bounds = region.rect;
        context.add(std::move(region));
        const std::size_t label = context.accessibility != nullptr ? context.accessibility->beginLink() : 0;
        child_->draw(context);
        if (context.accessibility != nullptr) context.accessibility->endLink(*this, label, url_, bounds);
    }
    [[nodiscard]] std::string type() const override { return "Link"; }
    void describe(LayoutNode& node) const override { node.url = url_; }

  private:
    std::string url_;
};

class LinkNode final : public ViewNode {
  public:
    LinkNode(URL destination, AnyView label)
        : destination_(std::move(destination)), label_(std::move(label)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        return std::make_unique<LinkElement>(
            detail::makeElement(label_, environment, state.nested(), context), destination_.absoluteString());
    }

  private:
    URL destination_;
    AnyView label_;
};

}  // namespace
}  // namespace detail

Link::Link(const URL& destination, const AnyView& label)
    : AnyView(std::make_shared<const detail::LinkNode>(destination, label)) {}

}  // namespace ui
