#include "UI/Environment.h"

#include "UI/ViewNode.h"

namespace ui {

EnvironmentValues EnvironmentValues::withEntry(std::type_index key, std::shared_ptr<const void> value) const {
    EnvironmentValues copy;
    copy.head_ = std::make_shared<const Entry>(Entry{key, std::move(value), head_});
    return copy;
}

const void* EnvironmentValues::find(std::type_index key) const {
    for (const Entry* entry = head_.get(); entry != nullptr; entry = entry->next.get()) {
        if (entry->key == key) return entry->value.get();
    }
    return nullptr;
}

ColorScheme EnvironmentValues::colorScheme() const {
    return get<ColorSchemeKey>();
}
std::optional<Font> EnvironmentValues::font() const {
    return get<FontKey>();
}
std::optional<int> EnvironmentValues::lineLimit() const {
    return get<LineLimitKey>();
}
double EnvironmentValues::minimumScaleFactor() const {
    return get<MinimumScaleFactorKey>();
}
bool EnvironmentValues::monospacedDigit() const {
    return get<MonospacedDigitKey>();
}

ShapeStyle EnvironmentValues::foregroundStyle() const {
    if (std::optional<ShapeStyle> style = get<ForegroundStyleKey>()) return *style;
    return colorScheme() == ColorScheme::dark ? ShapeStyle(Color::white()) : ShapeStyle(Color::sRGB(0, 0, 0));
}

namespace detail {
namespace {

// Environment values are settings for the subtree, not nodes of the laid-out tree.
class EnvironmentNode final : public ViewNode {
  public:
    EnvironmentNode(AnyView child, std::type_index key, std::shared_ptr<const void> value)
        : child_(std::move(child)), key_(key), value_(std::move(value)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState state,
                           LayoutContext& context) const override {
        return detail::makeElement(child_, environment.withEntry(key_, value_), state, context);
    }
    void expand(const EnvironmentValues& environment, BuildState state, LayoutContext& context,
                std::vector<ElementPtr>& out) const override {
        detail::expand(child_, environment.withEntry(key_, value_), state, context, out);
    }

  private:
    AnyView child_;
    std::type_index key_;
    std::shared_ptr<const void> value_;
};

}  // namespace

AnyView environmentEntry(const AnyView& view, std::type_index key, std::shared_ptr<const void> value) {
    return AnyView(std::make_shared<const EnvironmentNode>(view, key, std::move(value)));
}

}  // namespace detail
}  // namespace ui
