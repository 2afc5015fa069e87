#pragma once

#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "UI/Color.h"
#include "UI/Font.h"
#include "UI/ShapeStyle.h"

namespace ui {

// Values that flow down the view tree; the innermost setting wins. The set of keys is open:
// any layer defines its own key type and reads it with `get<Key>()`:
//
//     struct WidgetFamilyKey {
//         using Value = WidgetFamily;
//         static Value defaultValue() { return WidgetFamily::systemSmall; }
//     };
//     env.get<WidgetFamilyKey>();  view.environment<WidgetFamilyKey>(WidgetFamily::systemMedium);
//
// Copies are cheap (a shared, immutable chain of settings).
class EnvironmentValues {
  public:
    EnvironmentValues() = default;

    template <class Key>
    [[nodiscard]] typename Key::Value get() const {
        if (const void* value = find(std::type_index(typeid(Key)))) {
            return *static_cast<const typename Key::Value*>(value);
        }
        return Key::defaultValue();
    }

    template <class Key>
    [[nodiscard]] EnvironmentValues with(typename Key::Value value) const {
        return withEntry(std::type_index(typeid(Key)),
                         std::make_shared<const typename Key::Value>(std::move(value)));
    }

    template <class Key>
    void set(typename Key::Value value) {
        *this = with<Key>(std::move(value));
    }

    // The type-erased form used by view modifiers: `value` points to a Key::Value.
    [[nodiscard]] EnvironmentValues withEntry(std::type_index key, std::shared_ptr<const void> value) const;

    [[nodiscard]] ColorScheme colorScheme() const;
    [[nodiscard]] std::optional<Font> font() const;
    [[nodiscard]] ShapeStyle foregroundStyle() const;
    [[nodiscard]] std::optional<int> lineLimit() const;
    [[nodiscard]] double minimumScaleFactor() const;
    [[nodiscard]] bool monospacedDigit() const;

  private:
    struct Entry {
        std::type_index key;
        std::shared_ptr<const void> value;
        std::shared_ptr<const Entry> next;
    };
    [[nodiscard]] const void* find(std::type_index key) const;

    std::shared_ptr<const Entry> head_;
};

// Keys of the values this layer itself reads.
struct ColorSchemeKey {
    using Value = ColorScheme;
    static Value defaultValue() { return ColorScheme::light; }
};
struct FontKey {
    using Value = std::optional<Font>;  // absent: body
    static Value defaultValue() { return std::nullopt; }
};
// The style of text, symbols and shapes that name none. Default: the scheme's primary colour.
struct ForegroundStyleKey {
    using Value = std::optional<ShapeStyle>;
    static Value defaultValue() { return std::nullopt; }
};
struct LineLimitKey {
    using Value = std::optional<int>;  // absent: no limit
    static Value defaultValue() { return std::nullopt; }
};
struct MinimumScaleFactorKey {
    using Value = double;
    static Value defaultValue() { return 1.0; }
};
struct MonospacedDigitKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

enum class TextAlignment { leading, center, trailing };
struct MultilineTextAlignmentKey {
    using Value = TextAlignment;
    static Value defaultValue() { return TextAlignment::leading; }
};

}  // namespace ui
