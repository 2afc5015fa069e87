#include <memory>

#include "UI/Engine/PassThroughElement.h"
#include "UI/Engine/ViewNode.h"
#include "UI/Engine/WrapperNode.h"

namespace ui::detail {
namespace {

// The widget URL and the container background are not laid out with the content: they are
// handed to the layout pass, which surfaces them at the root of its result.
class WidgetURLNode final : public ViewNode {
  public:
    WidgetURLNode(AnyView child, std::optional<URL> url) : child_(std::move(child)), url_(std::move(url)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        offer(state, context);
        return detail::makeElement(child_, environment, state, context);
    }
    void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                std::vector<ElementPtr>& out) const override {
        offer(state, context);
        detail::expand(child_, environment, state, context, out);
    }

  private:
    void offer(BuildState state, LayoutContext& context) const {
        context.offerWidgetURL(url_ ? std::optional<std::string>(url_->absoluteString()) : std::nullopt,
                               state.depth);
    }

    AnyView child_;
    std::optional<URL> url_;
};

class ContainerBackgroundNode final : public ViewNode {
  public:
    ContainerBackgroundNode(AnyView child, Alignment alignment, AnyView content)
        : child_(std::move(child)), alignment_(alignment), content_(std::move(content)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        context.offerContainerBackground(ContainerBackground{content_, alignment_, environment}, state.depth);
        return detail::makeElement(child_, environment, state, context);
    }
    void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                std::vector<ElementPtr>& out) const override {
        context.offerContainerBackground(ContainerBackground{content_, alignment_, environment}, state.depth);
        detail::expand(child_, environment, state, context, out);
    }

  private:
    AnyView child_;
    Alignment alignment_;
    AnyView content_;
};

// The accent group: in the host's accented rendering this subtree is tinted as one.
class AccentElement final : public PassThroughElement {
  public:
    explicit AccentElement(ElementPtr child) : PassThroughElement(std::move(child)) {}

    void draw(DrawContext& context) const override {
        context.add(BeginGroup{GroupRole::accent});
        child_->draw(context);
        context.add(EndGroup{});
    }
    [[nodiscard]] std::string type() const override { return "WidgetAccentable"; }
};

}  // namespace

AnyView widgetURL(const AnyView& view, std::optional<URL> url) {
    return AnyView(std::make_shared<const WidgetURLNode>(view, std::move(url)));
}

AnyView containerBackground(const AnyView& view, ContainerBackgroundPlacement, Alignment alignment,
                            const AnyView& content) {
    return AnyView(std::make_shared<const ContainerBackgroundNode>(view, alignment, content));
}

AnyView widgetAccentable(const AnyView& view, bool accentable) {
    if (!accentable) return view;
    return wrapped(view, [](ElementPtr child) -> ElementPtr {
        return std::make_unique<AccentElement>(std::move(child));
    });
}

}  // namespace ui::detail
