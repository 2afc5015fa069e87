#include "UI/Environment.h"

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

}  // namespace ui
