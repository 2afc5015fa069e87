#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ui {

// A link destination. The widget's links are constants, so the plain constructor takes the text
// as it is; `string()` is the checked form for text from elsewhere.
class URL {
  public:
    explicit URL(std::string text) : text_(std::move(text)) {}

    // A URL when `text` has a scheme (letter, then letters, digits, '+', '-', '.') followed by ':'
    // and no spaces or control characters; otherwise absent.
    static std::optional<URL> string(std::string_view text);

    [[nodiscard]] const std::string& absoluteString() const { return text_; }

    friend bool operator==(const URL&, const URL&) = default;

  private:
    std::string text_;
};

}  // namespace ui
