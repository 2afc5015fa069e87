#include "UI/Views/GeometryReader.h"

#include "UI/Engine/Element.h"
#include "UI/Engine/ViewNode.h"

namespace ui {
namespace detail {
namespace {

// Takes what it is offered; its content is built once the size is known, then offered that
// size and placed at the top-leading corner.
class GeometryReaderElement final : public Element {
  public:
    GeometryReaderElement(std::function<AnyView(const GeometryProxy&)> content, EnvironmentValues environment,
                          BuildState state)
        : content_(std::move(content)), environment_(std::move(environment)), state_(state) {}

    void draw(DrawContext& context) const override {
        if (child_) child_->draw(context);
    }
    [[nodiscard]] std::string type() const override { return "GeometryReader"; }
    [[nodiscard]] std::vector<const Element*> children() const override {
        if (!child_) return {};
        return {child_.get()};
    }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext&) override {
        return proposal.replacingUnspecified(Size{10, 10});
    }
    void placeChildren(LayoutContext& context) override {
        const GeometryProxy proxy{Size{frame_.width, frame_.height}, frame_};
        const AnyView content = content_ ? content_(proxy) : AnyView();
        child_ = detail::makeElement(content, environment_, state_.inStack(std::nullopt), context);
        const Size size = child_->sizeThatFits(ProposedSize::of(proxy.size), context);
        child_->place(Rect{frame_.x, frame_.y, size.width, size.height}, context);
    }

  private:
    std::function<AnyView(const GeometryProxy&)> content_;
    EnvironmentValues environment_;
    BuildState state_;
    ElementPtr child_;
};

class GeometryReaderNode final : public ViewNode {
  public:
    explicit GeometryReaderNode(std::function<AnyView(const GeometryProxy&)> content)
        : content_(std::move(content)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext&) const override {
        return std::make_unique<GeometryReaderElement>(content_, environment, state);
    }

  private:
    std::function<AnyView(const GeometryProxy&)> content_;
};

}  // namespace
}  // namespace detail

GeometryReader::GeometryReader(std::function<AnyView(const GeometryProxy&)> content)
    : AnyView(std::make_shared<const detail::GeometryReaderNode>(std::move(content))) {}

}  // namespace ui
