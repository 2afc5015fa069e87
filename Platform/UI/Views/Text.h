#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "UI/View.h"

namespace ui {

// A value inserted into a localisable text: "%lld" takes an integer, "%@" a string.
using TextArgument = std::variant<std::int64_t, std::string>;

// A key into the string table, with the values for its placeholders. The key's own wording,
// values inserted, is shown where no translation applies.
class LocalizedStringKey {
  public:
    LocalizedStringKey(const char* key) : key_(key == nullptr ? "" : key) {}  // NOLINT: literals are keys
    explicit LocalizedStringKey(std::string key, std::vector<TextArgument> arguments = {})
        : key_(std::move(key)), arguments_(std::move(arguments)) {}

    // The text to show: looked up, then the arguments inserted.
    [[nodiscard]] std::string resolved() const;

  private:
    std::string key_;
    std::vector<TextArgument> arguments_;
};

// Text shown as it is, never looked up.
struct Verbatim {
    std::string text;
};
inline Verbatim verbatim(std::string text) {
    return Verbatim{std::move(text)};
}

// A run of text in the font, style, line limit and scale factor of the environment. It is
// measured at the width offered: it wraps at word boundaries (within a word when one word is too
// wide), keeps to the line limit, shrinks uniformly down to the minimum scale factor, and only
// then cuts the last line short with "…". Its ideal size is the unwrapped single line.
//
// As on the platform, a string literal is a localisable key and a std::string is shown verbatim.
class Text : public AnyView {
  public:
    Text(const char* key) : Text(LocalizedStringKey(key)) {}  // NOLINT(google-explicit-constructor)
    Text(const LocalizedStringKey& key);                      // NOLINT(google-explicit-constructor)
    Text(const Verbatim& text);                               // NOLINT(google-explicit-constructor)
    explicit Text(std::string text) : Text(Verbatim{std::move(text)}) {}

    [[nodiscard]] const std::string& string() const { return string_; }

  private:
    std::string string_;
};

}  // namespace ui
