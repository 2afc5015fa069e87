#include "Foundation/PropertyList.h"

#include <algorithm>
#include <charconv>

#include "Foundation/UTF8.h"

namespace foundation {

namespace {

// Entitlements nest two or three levels; the cap keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 64;

bool isXMLWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Characters XML 1.0 allows: tab, line feed, carriage return and everything from U+0020 on, except
// surrogates and U+FFFE/U+FFFF.
bool isXMLChar(char32_t cp) {
    if (cp == 0x9 || cp == 0xA || cp == 0xD) return true;
    if (cp < 0x20) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp == 0xFFFE || cp == 0xFFFF) return false;
    return cp <= 0x10FFFF;
}

// Whole-document check, done once up front so the parser can work on bytes: well-formed UTF-8 made
// only of characters XML allows.
bool isValidXMLText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::optional<UTF8Character> character = decodeUTF8(text, i);
        if (!character || !isXMLChar(character->codePoint)) return false;
        i += character->length;
    }
    return true;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    while (!text.empty() && isXMLWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXMLWhitespace(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A recursive-descent reader over the document's bytes. Every method either consumes what it
// recognises and succeeds, or fails; the first failure ends the whole read.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<PropertyList> document() {
        if (!isValidXMLText(text_)) return std::nullopt;
        consume("\xEF\xBB\xBF");
        if (startsWith("<?xml") && !xmlDeclaration()) return std::nullopt;
        if (!misc()) return std::nullopt;
        if (startsWith("<!DOCTYPE")) {
            if (!doctype() || !misc()) return std::nullopt;
        }
        if (!consume("<plist") || !plistAttributes()) return std::nullopt;
        if (!misc()) return std::nullopt;
        auto root = value(0);
        if (!root || !misc() || !endTag("plist") || !misc() || pos_ != text_.size()) return std::nullopt;
        return root;
    }

  private:
    struct StartTag {
        std::string_view name;
        bool empty;  // written as <name/>
    };

    bool startsWith(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }

    bool consume(std::string_view prefix) {
        if (!startsWith(prefix)) return false;
        pos_ += prefix.size();
        return true;
    }

    void skipWhitespace() {
        while (pos_ < text_.size() && isXMLWhitespace(text_[pos_])) ++pos_;
    }

    // <!-- ... --> where the body holds no "--".
    bool comment() {
        const auto end = text_.find("--", pos_ + 4);
        if (end == std::string_view::npos || end + 2 >= text_.size() || text_[end + 2] != '>') return false;
        pos_ = end + 3;
        return true;
    }

    // Whitespace and comments, which may stand between any two elements.
    bool misc() {
        for (;;) {
            skipWhitespace();
            if (!startsWith("<!--")) return true;
            if (!comment()) return false;
        }
    }

    bool xmlDeclaration() {
        if (pos_ + 5 >= text_.size() || !isXMLWhitespace(text_[pos_ + 5])) return false;
        const auto end = text_.find("?>", pos_);
        if (end == std::string_view::npos) return false;
        pos_ = end + 2;
        return true;
    }

    // <!DOCTYPE plist PUBLIC "..." "..."> without an internal subset: no entity can be declared, so
    // only the predefined entities and character references ever expand.
    bool doctype() {
        pos_ += 9;
        char quote = 0;
        for (; pos_ < text_.size(); ++pos_) {
            const char c = text_[pos_];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[' || c == '<') {
                return false;
            } else if (c == '>') {
                ++pos_;
                return true;
            }
        }
        return false;
    }

    // The root's attributes: only `version`, well formed. `<plist/>` holds no value and is rejected.
    bool plistAttributes() {
        for (;;) {
            const std::size_t before = pos_;
            skipWhitespace();
            if (consume(">")) return true;
            if (pos_ == before) return false;  // attributes need whitespace before them
            const std::size_t nameStart = pos_;
            if (pos_ >= text_.size() || !isNameStart(text_[pos_])) return false;
            while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
            if (text_.substr(nameStart, pos_ - nameStart) != "version") return false;
            skipWhitespace();
            if (!consume("=")) return false;
            skipWhitespace();
            if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) return false;
            const char quote = text_[pos_++];
            const auto end = text_.find(quote, pos_);
            if (end == std::string_view::npos) return false;
            if (text_.substr(pos_, end - pos_).find_first_of("<&") != std::string_view::npos) return false;
            pos_ = end + 1;
        }
    }

    std::optional<StartTag> startTag() {
        if (!consume("<")) return std::nullopt;
        const std::size_t nameStart = pos_;
        while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
        if (pos_ == nameStart || !isNameStart(text_[nameStart])) return std::nullopt;
        const auto name = text_.substr(nameStart, pos_ - nameStart);
        skipWhitespace();
        if (consume("/>")) return StartTag{name, true};
        if (consume(">")) return StartTag{name, false};
        return std::nullopt;  // attributes are not part of any value element
    }

    bool endTag(std::string_view name) {
        if (!consume("</") || !consume(name)) return false;
        skipWhitespace();
        return consume(">");
    }

    // &amp; &lt; &gt; &quot; &apos; and character references &#NN; / &#xHH;.
    bool reference(std::string& out) {
        const auto end = text_.find(';', pos_);
        if (end == std::string_view::npos || end - pos_ > 12) return false;
        const auto body = text_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end + 1;
        if (body == "amp") return out.push_back('&'), true;
        if (body == "lt") return out.push_back('<'), true;
        if (body == "gt") return out.push_back('>'), true;
        if (body == "quot") return out.push_back('"'), true;
        if (body == "apos") return out.push_back('\''), true;
        if (body.size() < 2 || body[0] != '#') return false;
        const bool hex = body[1] == 'x';
        const auto digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return false;
        std::uint32_t cp = 0;
        const auto [ptr, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (error != std::errc() || ptr != digits.data() + digits.size() || !isXMLChar(cp)) return false;
        appendUTF8(out, cp);
        return true;
    }

    // Character data up to the closing tag of `name`, with references expanded, comments skipped,
    // CDATA sections taken literally and line ends normalised to a line feed as XML prescribes.
    std::optional<std::string> textContent(std::string_view name) {
        std::string out;
        for (;;) {
            if (pos_ >= text_.size()) return std::nullopt;
            const char c = text_[pos_];
            if (c == '<') {
                if (startsWith("</")) break;
                if (startsWith("<!--")) {
                    if (!comment()) return std::nullopt;
                    continue;
                }
                if (consume("<![CDATA[")) {
                    const auto end = text_.find("]]>", pos_);
                    if (end == std::string_view::npos) return std::nullopt;
                    appendNormalised(out, text_.substr(pos_, end - pos_));
                    pos_ = end + 3;
                    continue;
                }
                return std::nullopt;  // no child elements inside text
            }
            if (c == '&') {
                if (!reference(out)) return std::nullopt;
                continue;
            }
            const auto next = text_.find_first_of("<&", pos_);
            const auto run =
                text_.substr(pos_, next == std::string_view::npos ? text_.size() - pos_ : next - pos_);
            appendNormalised(out, run);
            pos_ += run.size();
        }
        if (!endTag(name)) return std::nullopt;
        return out;
    }

    static void appendNormalised(std::string& out, std::string_view run) {
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (run[i] == '\r') {
                out.push_back('\n');
                if (i + 1 < run.size() && run[i + 1] == '\n') ++i;
            } else {
                out.push_back(run[i]);
            }
        }
    }

    std::optional<std::string> text(const StartTag& tag) {
        if (tag.empty) return std::string();
        return textContent(tag.name);
    }

    std::optional<PropertyList> value(int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        const auto tag = startTag();
        if (!tag) return std::nullopt;
        if (tag->name == "true" || tag->name == "false") {
            if (!tag->empty && !endTag(tag->name)) return std::nullopt;
            return PropertyList(tag->name == "true");
        }
        if (tag->name == "string") {
            auto content = text(*tag);
            if (!content) return std::nullopt;
            return PropertyList(std::move(*content));
        }
        if (tag->name == "integer") {
            const auto content = text(*tag);
            if (!content) return std::nullopt;
            const auto number = parseInteger(*content);
            if (!number) return std::nullopt;
            return PropertyList(*number);
        }
        if (tag->name == "array") return array(*tag, depth);
        if (tag->name == "dict") return dictionary(*tag, depth);
        return std::nullopt;
    }

    std::optional<PropertyList> array(const StartTag& tag, int depth) {
        PropertyList::Array items;
        if (!tag.empty) {
            for (;;) {
                if (!misc()) return std::nullopt;
                if (startsWith("</")) break;
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            if (!endTag("array")) return std::nullopt;
        }
        return PropertyList(std::move(items));
    }

    std::optional<PropertyList> dictionary(const StartTag& tag, int depth) {
        PropertyList::Dictionary entries;
        if (!tag.empty) {
            for (;;) {
                if (!misc()) return std::nullopt;
                if (startsWith("</")) break;
                const auto keyTag = startTag();
                if (!keyTag || keyTag->name != "key") return std::nullopt;
                auto key = text(*keyTag);
                if (!key || !misc()) return std::nullopt;
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                const bool repeated = std::any_of(entries.begin(), entries.end(),
                                                  [&](const auto& entry) { return entry.first == *key; });
                if (repeated) return std::nullopt;  // which of two values is meant cannot be told
                entries.emplace_back(std::move(*key), std::move(*item));
            }
            if (!endTag("dict")) return std::nullopt;
        }
        return PropertyList(std::move(entries));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<PropertyList> PropertyList::parse(std::string_view xml) {
    return Reader(xml).document();
}

std::optional<bool> PropertyList::boolValue() const {
    if (const auto* v = std::get_if<bool>(&value_)) return *v;
    return std::nullopt;
}

std::optional<std::int64_t> PropertyList::integerValue() const {
    if (const auto* v = std::get_if<std::int64_t>(&value_)) return *v;
    return std::nullopt;
}

std::optional<std::string> PropertyList::stringValue() const {
    if (const auto* v = std::get_if<std::string>(&value_)) return *v;
    return std::nullopt;
}

std::optional<PropertyList::Array> PropertyList::arrayValue() const {
    if (const auto* v = std::get_if<Array>(&value_)) return *v;
    return std::nullopt;
}

std::optional<PropertyList::Dictionary> PropertyList::dictionaryValue() const {
    if (const auto* v = std::get_if<Dictionary>(&value_)) return *v;
    return std::nullopt;
}

std::optional<PropertyList> PropertyList::valueForKey(std::string_view key) const {
    const auto* entries = std::get_if<Dictionary>(&value_);
    if (entries == nullptr) return std::nullopt;
    for (const auto& [name, item] : *entries) {
        if (name == key) return item;
    }
    return std::nullopt;
}

}  // namespace foundation
