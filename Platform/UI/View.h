#pragma once

// Views are immutable values. `AnyView` is the type-erased view every modifier returns; the
// built-in views (stacks, Text, shapes, ...) are AnyViews made by their constructors, and a
// user-defined view is any type with `AnyView body() const` or
// `AnyView body(const EnvironmentValues&) const`, converted to AnyView implicitly:
//
//     struct Badge {
//         std::string title;
//         AnyView body() const { return Text(verbatim(title)).padding(4); }
//     };
//     AnyView v = Badge{"New"};                 // implicit
//     AnyView(Badge{"New"}).frame(64, 64);      // modifiers on a plain struct go through AnyView
//
// To call modifiers directly on a user view (`Ring{...}.frame(64, 64)`), derive it from
// `ui::View<Ring>` (it then needs a constructor, or braces for the base: `Ring{{}, 92, 9}`).

#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "UI/Alignment.h"
#include "UI/Angle.h"
#include "UI/Edge.h"
#include "UI/Environment.h"
#include "UI/ProposedSize.h"
#include "UI/ShapeStyle.h"
#include "UI/URL.h"
#include "UI/UnitPoint.h"

namespace ui {

class AnyView;
class Shape;

// `frame` with flexible bounds. Absent bounds take the child's; `maxWidth = infinity` takes all
// offered width.
struct FrameOptions {
    std::optional<double> minWidth = std::nullopt;
    std::optional<double> idealWidth = std::nullopt;
    std::optional<double> maxWidth = std::nullopt;
    std::optional<double> minHeight = std::nullopt;
    std::optional<double> idealHeight = std::nullopt;
    std::optional<double> maxHeight = std::nullopt;
    Alignment alignment = Alignment::center;
};

// The default padding and the spacing between stack neighbours when none is given.
inline constexpr double kDefaultPadding = 16;
inline constexpr double kDefaultSpacing = 8;

namespace detail {

class ViewNode;  // the layout engine's node; opaque here

// The body of a user-defined view, type-erased.
class CustomViewBody {
  public:
    virtual ~CustomViewBody() = default;
    [[nodiscard]] virtual AnyView body(const EnvironmentValues& environment) const = 0;
    [[nodiscard]] virtual std::string typeName() const = 0;
};

std::shared_ptr<const ViewNode> makeCustomViewNode(std::shared_ptr<const CustomViewBody> body);
std::string readableTypeName(const std::type_info& type);  // demangled, without namespaces

}  // namespace detail

template <class V>
concept ViewWithBody = requires(const V& view) {
    { view.body() } -> std::same_as<AnyView>;
};
template <class V>
concept ViewWithEnvironmentBody = requires(const V& view, const EnvironmentValues& environment) {
    { view.body(environment) } -> std::same_as<AnyView>;
};
template <class V>
concept CustomView = !std::derived_from<V, AnyView> && (ViewWithBody<V> || ViewWithEnvironmentBody<V>);

// A reusable modifier, as on the platform: a value whose `body` wraps the view it is applied to.
// Applied with `.modifier(m)`, so that modifiers defined outside this layer still read as a chain.
template <class M>
concept ViewModifier = requires(const M& modifier, const AnyView& content) {
    { modifier.body(content) } -> std::same_as<AnyView>;
};

namespace detail {
// The modifiers, as functions of the view they modify. Members of ViewModifiers forward here.
AnyView frame(const AnyView& view, std::optional<double> width, std::optional<double> height,
              Alignment alignment);
AnyView frame(const AnyView& view, const FrameOptions& options);
AnyView padding(const AnyView& view, EdgeInsets insets);
AnyView fixedSize(const AnyView& view, bool horizontal, bool vertical);
AnyView layoutPriority(const AnyView& view, double priority);
AnyView background(const AnyView& view, const AnyView& background, Alignment alignment);
AnyView background(const AnyView& view, const ShapeStyle& style);
AnyView background(const AnyView& view, const ShapeStyle& style, const Shape& shape);
AnyView overlay(const AnyView& view, const AnyView& overlay, Alignment alignment);
AnyView rotationEffect(const AnyView& view, Angle angle, UnitPoint anchor);
AnyView scaleEffect(const AnyView& view, double scale, UnitPoint anchor);
AnyView offset(const AnyView& view, double x, double y);
AnyView opacity(const AnyView& view, double opacity);
AnyView clipShape(const AnyView& view, const Shape& shape);
AnyView clipped(const AnyView& view);
AnyView environmentEntry(const AnyView& view, std::type_index key, std::shared_ptr<const void> value);
AnyView preferenceEntry(const AnyView& view, std::type_index key, std::shared_ptr<const void> value);
AnyView widgetAccentable(const AnyView& view, bool accentable);
AnyView shapeStyleView(const ShapeStyle& style);

template <class>
struct Deferred {
    using View = AnyView;
};
}  // namespace detail

// Every view modifier, for AnyView and for user views deriving from View<Self>. Each returns a
// new view and leaves `*this` unchanged.
template <class Self>
class ViewModifiers {
    // Deferred so that the members may be defined here, before AnyView is complete.
    using Result = typename detail::Deferred<Self>::View;

  public:
    // Layout.
    [[nodiscard]] Result frame(std::optional<double> width, std::optional<double> height,
                               Alignment alignment = Alignment::center) const {
        return detail::frame(self(), width, height, alignment);
    }
    [[nodiscard]] Result frame(const FrameOptions& options) const { return detail::frame(self(), options); }
    [[nodiscard]] Result padding() const { return padding(Edge::all, kDefaultPadding); }
    [[nodiscard]] Result padding(double length) const { return padding(Edge::all, length); }
    [[nodiscard]] Result padding(Edge edges, double length = kDefaultPadding) const {
        return detail::padding(self(), EdgeInsets::on(edges, length));
    }
    [[nodiscard]] Result padding(EdgeInsets insets) const { return detail::padding(self(), insets); }
    [[nodiscard]] Result fixedSize() const { return fixedSize(true, true); }
    [[nodiscard]] Result fixedSize(bool horizontal, bool vertical) const {
        return detail::fixedSize(self(), horizontal, vertical);
    }
    [[nodiscard]] Result layoutPriority(double priority) const {
        return detail::layoutPriority(self(), priority);
    }

    // Layers. A background or overlay takes the size of this view and is aligned within it.
    [[nodiscard]] Result background(const AnyView& view, Alignment alignment = Alignment::center) const {
        return detail::background(self(), view, alignment);
    }
    [[nodiscard]] Result background(const ShapeStyle& style) const {
        return detail::background(self(), style);
    }
    [[nodiscard]] Result background(const ShapeStyle& style, const Shape& shape) const {
        return detail::background(self(), style, shape);
    }
    [[nodiscard]] Result overlay(const AnyView& view, Alignment alignment = Alignment::center) const {
        return detail::overlay(self(), view, alignment);
    }

    // Drawing effects: they change what is drawn, not the frames layout gives.
    [[nodiscard]] Result rotationEffect(Angle angle, UnitPoint anchor = UnitPoint::center) const {
        return detail::rotationEffect(self(), angle, anchor);
    }
    [[nodiscard]] Result scaleEffect(double scale, UnitPoint anchor = UnitPoint::center) const {
        return detail::scaleEffect(self(), scale, anchor);
    }
    [[nodiscard]] Result offset(double x, double y) const { return detail::offset(self(), x, y); }
    [[nodiscard]] Result opacity(double value) const { return detail::opacity(self(), value); }
    [[nodiscard]] Result clipShape(const Shape& shape) const { return detail::clipShape(self(), shape); }
    [[nodiscard]] Result clipped() const { return detail::clipped(self()); }  // to the frame

    // Environment. The innermost setting wins.
    template <class Key>
    [[nodiscard]] Result environment(typename Key::Value value) const {
        return detail::environmentEntry(self(), std::type_index(typeid(Key)),
                                        std::make_shared<const typename Key::Value>(std::move(value)));
    }
    [[nodiscard]] Result environment(ColorScheme scheme) const { return environment<ColorSchemeKey>(scheme); }
    [[nodiscard]] Result colorScheme(ColorScheme scheme) const { return environment<ColorSchemeKey>(scheme); }
    [[nodiscard]] Result foregroundStyle(const ShapeStyle& style) const {
        return environment<ForegroundStyleKey>(style);
    }
    [[nodiscard]] Result font(std::optional<Font> font) const { return environment<FontKey>(font); }
    [[nodiscard]] Result lineLimit(std::optional<int> limit) const {
        return environment<LineLimitKey>(limit);
    }
    // Text may shrink uniformly down to `factor` (0...1) of its size before it is cut short.
    [[nodiscard]] Result minimumScaleFactor(double factor) const {
        return environment<MinimumScaleFactorKey>(factor);
    }
    [[nodiscard]] Result monospacedDigit() const { return environment<MonospacedDigitKey>(true); }
    [[nodiscard]] Result multilineTextAlignment(TextAlignment alignment) const {
        return environment<MultilineTextAlignmentKey>(alignment);
    }

    // Preferences: values a view hands up to whoever lays it out, read from the result with
    // `LayoutResult::preference<Key>()` (a key is a type with a `Value` type). Each value keeps the
    // environment in force where it was set. Where several views set one key, the innermost wins,
    // and of those at the same depth the last in drawing order.
    template <class Key>
    [[nodiscard]] Result preference(typename Key::Value value) const {
        return detail::preferenceEntry(self(), std::type_index(typeid(Key)),
                                       std::make_shared<const typename Key::Value>(std::move(value)));
    }
    template <ViewModifier M>
    [[nodiscard]] Result modifier(const M& modifier) const {
        return modifier.body(self());
    }

    // The accent group: a display-list group the host tints as one in accented rendering.
    [[nodiscard]] Result widgetAccentable(bool accentable = true) const {
        return detail::widgetAccentable(self(), accentable);
    }

  private:
    [[nodiscard]] Result self() const { return AnyView(static_cast<const Self&>(*this)); }
};

// A view of any kind; copies share the immutable node tree. Default-constructed: an empty view
// that takes no space and draws nothing.
class AnyView : public ViewModifiers<AnyView> {
  public:
    AnyView();

    template <CustomView V>
    AnyView(V view)  // NOLINT(google-explicit-constructor): user views convert like built-in ones
        : AnyView(detail::makeCustomViewNode(std::make_shared<const Body<V>>(std::move(view)))) {}

    // A view that fills its frame with a colour or gradient, like the platform's Color views.
    explicit AnyView(const ShapeStyle& style) : AnyView(detail::shapeStyleView(style)) {}

    explicit AnyView(std::shared_ptr<const detail::ViewNode> node);

    [[nodiscard]] const std::shared_ptr<const detail::ViewNode>& node() const { return node_; }

  private:
    template <class V>
    class Body final : public detail::CustomViewBody {
      public:
        explicit Body(V view) : view_(std::move(view)) {}
        [[nodiscard]] AnyView body(const EnvironmentValues& environment) const override {
            if constexpr (ViewWithEnvironmentBody<V>) {
                return view_.body(environment);
            } else {
                (void)environment;
                return view_.body();
            }
        }
        [[nodiscard]] std::string typeName() const override { return detail::readableTypeName(typeid(V)); }

      private:
        V view_;
    };

    std::shared_ptr<const detail::ViewNode> node_;
};

// Base for user views that want modifiers as members: `struct Ring : ui::View<Ring> { ... }`.
template <class Self>
class View : public ViewModifiers<Self> {};

// An empty view: no size, nothing drawn.
class EmptyView : public AnyView {
  public:
    EmptyView() = default;
};

}  // namespace ui
