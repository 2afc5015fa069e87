#include "WidgetKit/Host/Client/PictureChecks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include <zlib.h>

#include "Foundation/UTF8.h"

namespace widgetkit {

namespace {

// Out of line, each text whole: a message built where it is refused is stored in pieces, and a
// piece cut mid-word reads to a spelling check of the binary as a misspelt word.
[[gnu::noinline]] PictureFault malformed(std::string_view what) {
    return PictureFault{PictureFault::Kind::malformed, std::string(what)};
}
[[gnu::noinline]] PictureFault active(std::string_view what) {
    return PictureFault{PictureFault::Kind::activeContent, std::string(what)};
}
[[gnu::noinline]] PictureFault external(std::string_view what) {
    return PictureFault{PictureFault::Kind::externalReference, std::string(what)};
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// MARK: PNG

std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Inflates the concatenated IDAT data a piece at a time, checking each row's filter byte, so that
// nothing but one row is ever held whatever the stream claims.
class RowInflater {
  public:
    RowInflater(std::size_t rowBytes, std::size_t rows) : rowsLeft_(rows), row_(rowBytes) {
        ok_ = inflateInit(&stream_) == Z_OK;
    }
    RowInflater(const RowInflater&) = delete;
    RowInflater& operator=(const RowInflater&) = delete;
    ~RowInflater() {
        if (ok_) inflateEnd(&stream_);
    }

    // Feeds one chunk's data; a fault when the data is no zlib stream, has a bad filter byte, or
    // goes on past the last row or the stream's end.
    std::optional<PictureFault> feed(std::string_view data) {
        if (!ok_) return malformed("cannot inflate the PNG");
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream_.avail_in = static_cast<uInt>(data.size());
        while (stream_.avail_in > 0) {
            if (ended_) return malformed("the PNG's image data goes on after its end");
            stream_.next_out = row_.data() + filled_;
            stream_.avail_out = static_cast<uInt>(row_.size() - filled_);
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) return malformed("the PNG's image data is corrupt");
            filled_ = row_.size() - stream_.avail_out;
            if (filled_ == row_.size()) {
                if (rowsLeft_ == 0) return malformed("the PNG holds more rows than it says");
                if (row_[0] > 4) return malformed("a PNG row has an unknown filter");
                --rowsLeft_;
                filled_ = 0;
            }
            if (status == Z_STREAM_END) {
                ended_ = true;
            } else if (stream_.avail_out != 0 && stream_.avail_in == 0) {
                break;
            }
        }
        return std::nullopt;
    }

    // Every row there, with the stream at its end.
    [[nodiscard]] bool complete() const { return ok_ && ended_ && rowsLeft_ == 0 && filled_ == 0; }

  private:
    z_stream stream_{};
    bool ok_ = false;
    bool ended_ = false;
    std::size_t rowsLeft_;
    std::vector<unsigned char> row_;
    std::size_t filled_ = 0;
};

}  // namespace

std::optional<PictureFault> pngFault(std::string_view bytes, int width, int height) {
    constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
    if (!bytes.starts_with(kSignature)) return malformed("not a PNG");
    if (width < 1 || height < 1) return PictureFault{PictureFault::Kind::wrongSize, "no size was asked"};
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * 4;
    std::optional<RowInflater> image;
    bool seenIDAT = false;
    bool idatEnded = false;
    std::size_t at = kSignature.size();
    for (std::size_t index = 0;; ++index) {
        if (bytes.size() - at < 12) return malformed("the PNG is cut short");
        const std::uint32_t length = bigEndian(bytes, at);
        if (length > 0x7FFFFFFFU || length > bytes.size() - at - 12) {
            return malformed("a PNG chunk is cut short");
        }
        const std::string_view type = bytes.substr(at + 4, 4);
        const std::string_view data = bytes.substr(at + 8, length);
        const auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 4));
        if (crc != bigEndian(bytes, at + 8 + length)) return malformed("a PNG chunk's CRC is wrong");
        at += 12 + length;

        if (index == 0) {
            if (type != "IHDR" || length != 13) return malformed("the PNG does not start with its header");
            if (bigEndian(data, 0) != static_cast<std::uint32_t>(width) ||
                bigEndian(data, 4) != static_cast<std::uint32_t>(height)) {
                return PictureFault{PictureFault::Kind::wrongSize, "the PNG is not of the size asked"};
            }
            if (data.substr(8) != std::string_view("\x08\x06\x00\x00\x00", 5)) {
                return malformed("the PNG is not 8-bit RGBA without interlacing");
            }
            image.emplace(rowBytes, static_cast<std::size_t>(height));
            continue;
        }
        if (type == "IDAT") {
            if (idatEnded) return malformed("the PNG's image data is split");
            seenIDAT = true;
            if (auto fault = image->feed(data)) return fault;
            continue;
        }
        if (seenIDAT) idatEnded = true;
        if (type == "IEND") {
            if (length != 0) return malformed("the PNG's end is not empty");
            if (!seenIDAT || !image->complete()) return malformed("the PNG's image data is not its rows");
            if (at != bytes.size()) return malformed("the PNG goes on after its end");
            return std::nullopt;
        }
        // Colour and density only, before the image data: no text, no profile, nothing private.
        static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 4> kAncillary{
            {{"sRGB", 1}, {"gAMA", 4}, {"cHRM", 32}, {"pHYs", 9}}};
        const bool known = std::any_of(kAncillary.begin(), kAncillary.end(), [&](const auto& chunk) {
            return chunk.first == type && chunk.second == length;
        });
        if (!known || seenIDAT) return malformed("the PNG holds a chunk it should not");
    }
}

// MARK: SVG

namespace {

constexpr std::string_view kSVGNamespace = "http://www.w3.org/2000/svg";

// A strict reader of the XML the back end writes: elements, attributes, text, comments, CDATA, the
// XML declaration; no DOCTYPE (so no entities of the document's own and nothing fetched), and a
// depth bound.
class SVGReader {
  public:
    explicit SVGReader(std::string_view text) : text_(text) {}

    std::optional<PictureFault> read() {
        if (!foundation::isValidUTF8(text_)) return malformed("the SVG is not UTF-8");
        if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
        if (text_.substr(at_).starts_with("<?xml")) {
            const std::size_t end = text_.find("?>", at_);
            if (end == std::string_view::npos) return malformed("the SVG's XML declaration is not closed");
            at_ = end + 2;
        }
        bool sawRoot = false;
        while (true) {
            skipSpace();
            if (at_ >= text_.size()) break;
            if (startsWith("<!--")) {
                if (auto fault = comment()) return fault;
            } else if (startsWith("<") && !sawRoot) {
                if (auto fault = element(true)) return fault;
                sawRoot = true;
            } else {
                return malformed("the SVG holds something outside its root element");
            }
        }
        if (!sawRoot) return malformed("the SVG has no root element");
        return std::nullopt;
    }

  private:
    struct Attribute {
        std::string name;   // qualified
        std::string value;  // references resolved
    };

    bool startsWith(std::string_view prefix) const { return text_.substr(at_).starts_with(prefix); }
    void skipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    static bool isNameCharacter(char c) {
        const auto u = static_cast<unsigned char>(c);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.' || c == ':' || u >= 0x80;
    }
    std::optional<std::string_view> name() {
        const std::size_t start = at_;
        while (at_ < text_.size() && isNameCharacter(text_[at_])) ++at_;
        if (at_ == start || (text_[start] >= '0' && text_[start] <= '9') || text_[start] == '-' ||
            text_[start] == '.') {
            return std::nullopt;
        }
        return text_.substr(start, at_ - start);
    }

    std::optional<PictureFault> comment() {
        const std::size_t end = text_.find("-->", at_ + 4);
        if (end == std::string_view::npos) return malformed("an SVG comment is not closed");
        at_ = end + 3;
        return std::nullopt;
    }

    // Text with the five predefined entities and character references resolved, so that what is
    // checked is what a reader sees.
    std::optional<PictureFault> resolved(std::string_view raw, std::string& into) {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '<') return malformed("a '<' in SVG text");
            if (raw[i] != '&') {
                into += raw[i];
                continue;
            }
            const std::size_t end = raw.find(';', i);
            if (end == std::string_view::npos || end - i > 12) return malformed("an SVG reference is broken");
            const std::string_view reference = raw.substr(i + 1, end - i - 1);
            if (reference == "lt") {
                into += '<';
            } else if (reference == "gt") {
                into += '>';
            } else if (reference == "amp") {
                into += '&';
            } else if (reference == "quot") {
                into += '"';
            } else if (reference == "apos") {
                into += '\'';
            } else if (reference.starts_with('#') && reference.size() > 1) {
                const bool hex = reference[1] == 'x';
                const std::string_view digits = reference.substr(hex ? 2 : 1);
                if (digits.empty()) return malformed("an SVG character reference is broken");
                char32_t code = 0;
                for (const char c : digits) {
                    if (hex ? !isHexDigit(c) : !(c >= '0' && c <= '9')) {
                        return malformed("an SVG character reference is broken");
                    }
                    const char32_t digit = c <= '9' ? c - '0' : lower(c) - 'a' + 10;
                    code = code * (hex ? 16 : 10) + digit;
                    if (code > 0x10FFFF) return malformed("an SVG character reference is out of range");
                }
                if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
                    return malformed("an SVG character reference is not a character");
                }
                foundation::appendUTF8(into, code);
            } else {
                return malformed("the SVG refers to an entity");
            }
            i = end;
        }
        return std::nullopt;
    }

    // What any text the SVG holds may not say: fetch a style sheet, or refer to anything by url()
    // but a fragment of the document itself.
    static std::optional<PictureFault> styleFault(std::string_view text, bool isStyle) {
        const std::string low = lowered(text);
        if (low.find("@import") != std::string::npos) return external("the SVG imports a style sheet");
        if (isStyle && low.find('\\') != std::string::npos) {
            return malformed("the SVG's style holds an escape");
        }
        for (std::size_t found = low.find("url("); found != std::string::npos;
             found = low.find("url(", found + 4)) {
            std::size_t i = found + 4;
            while (i < low.size() && (low[i] == ' ' || low[i] == '\t' || low[i] == '\n' || low[i] == '\r' ||
                                      low[i] == '"' || low[i] == '\'')) {
                ++i;
            }
            if (i >= low.size() || low[i] != '#') return external("the SVG refers to something outside it");
        }
        return std::nullopt;
    }

    static std::string_view localName(std::string_view qualified) {
        const std::size_t colon = qualified.find(':');
        return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    }

    std::optional<PictureFault> element(bool root) {
        if (++depth_ > 256) return malformed("the SVG is nested too deeply");
        ++at_;  // '<'
        const auto tag = name();
        if (!tag) return malformed("an SVG element has no name");
        std::vector<Attribute> attributes;
        bool empty = false;
        while (true) {
            const std::size_t before = at_;
            skipSpace();
            if (at_ >= text_.size()) return malformed("an SVG tag is not closed");
            if (startsWith("/>")) {
                at_ += 2;
                empty = true;
                break;
            }
            if (text_[at_] == '>') {
                ++at_;
                break;
            }
            if (at_ == before) return malformed("SVG attributes run together");
            const auto attribute = name();
            if (!attribute) return malformed("an SVG attribute has no name");
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != '=') return malformed("an SVG attribute has no value");
            ++at_;
            skipSpace();
            if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) {
                return malformed("an SVG attribute's value is not quoted");
            }
            const char quote = text_[at_];
            const std::size_t end = text_.find(quote, at_ + 1);
            if (end == std::string_view::npos) return malformed("an SVG attribute's value is not closed");
            Attribute read{std::string(*attribute), {}};
            if (auto fault = resolved(text_.substr(at_ + 1, end - at_ - 1), read.value)) return fault;
            at_ = end + 1;
            for (const Attribute& other : attributes) {
                if (other.name == read.name) return malformed("an SVG attribute is given twice");
            }
            attributes.push_back(std::move(read));
        }

        // Namespaces in scope: those declared here over those of the enclosing elements.
        std::map<std::string, std::string> scope =
            scopes_.empty() ? std::map<std::string, std::string>{} : scopes_.back();
        for (const Attribute& attribute : attributes) {
            if (attribute.name == "xmlns") scope[""] = attribute.value;
            if (attribute.name.starts_with("xmlns:")) scope[attribute.name.substr(6)] = attribute.value;
        }
        const std::size_t colon = tag->find(':');
        const std::string prefix = colon == std::string_view::npos ? "" : std::string(tag->substr(0, colon));
        const auto space = scope.find(prefix);
        if (!prefix.empty() && space == scope.end()) {
            return malformed("an SVG element's prefix is not declared");
        }
        const std::string_view local = localName(*tag);
        if (root && (local != "svg" || space == scope.end() || space->second != kSVGNamespace)) {
            return malformed("the root element is not an SVG");
        }
        if (auto fault = elementFault(local, attributes)) return fault;

        if (!empty) {
            scopes_.push_back(std::move(scope));
            if (auto fault = content(*tag, local == "style")) return fault;
            scopes_.pop_back();
        }
        --depth_;
        return std::nullopt;
    }

    static std::optional<PictureFault> elementFault(std::string_view local,
                                                    const std::vector<Attribute>& attributes) {
        static constexpr std::array<std::string_view, 9> kActive{
            "script", "foreignObject", "iframe", "embed", "object", "audio", "video", "handler", "listener"};
        for (const std::string_view refused : kActive) {
            if (equalsIgnoringCase(local, refused)) {
                return active("the SVG holds a <" + std::string(refused) + ">");
            }
        }
        for (const Attribute& attribute : attributes) {
            const std::string attributeName = lowered(localName(attribute.name));
            if (attributeName.starts_with("on")) return active("the SVG has an event handler");
            if (attributeName == "href") {
                const bool embeddedPixels =
                    local == "image" && attribute.value.starts_with("data:image/png;base64,");
                if (!attribute.value.starts_with('#') && !embeddedPixels) {
                    return external("the SVG refers to something outside it");
                }
            }
            if (auto fault = styleFault(attribute.value, attributeName == "style")) return fault;
        }
        return std::nullopt;
    }

    // The element's children and text, up to its end tag.
    std::optional<PictureFault> content(std::string_view tag, bool isStyle) {
        std::string text;
        while (true) {
            const std::size_t next = text_.find('<', at_);
            if (next == std::string_view::npos) return malformed("an SVG element is not closed");
            if (auto fault = resolved(text_.substr(at_, next - at_), text)) return fault;
            at_ = next;
            if (startsWith("</")) {
                at_ += 2;
                const auto end = name();
                skipSpace();
                if (!end || *end != tag || at_ >= text_.size() || text_[at_] != '>') {
                    return malformed("an SVG end tag does not match");
                }
                ++at_;
                return styleFault(text, isStyle);
            }
            if (startsWith("<!--")) {
                if (auto fault = comment()) return fault;
            } else if (startsWith("<![CDATA[")) {
                const std::size_t end = text_.find("]]>", at_);
                if (end == std::string_view::npos) return malformed("an SVG CDATA section is not closed");
                text.append(text_.substr(at_ + 9, end - at_ - 9));
                at_ = end + 3;
            } else if (startsWith("<!") || startsWith("<?")) {
                return malformed("the SVG holds a declaration or processing instruction");
            } else {
                if (auto fault = element(false)) return fault;
            }
            // Text is checked a piece at a time, so that it never grows without bound.
            if (auto fault = styleFault(text, isStyle)) return fault;
            if (text.size() > 64) text.erase(0, text.size() - 64);
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
    std::vector<std::map<std::string, std::string>> scopes_;
};

}  // namespace

std::optional<PictureFault> svgFault(std::string_view bytes) {
    return SVGReader(bytes).read();
}

// MARK: PDF

namespace {

// The most an object stream may inflate to: far above a widget's fonts and shadings.
constexpr std::size_t kMaximumInflated = 16U << 20U;

bool isPDFSpace(char c) {
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}
bool isPDFDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

struct Token {
    enum class Kind { end, name, string, regular, dictionaryStart, dictionaryEnd, delimiter };
    Kind kind = Kind::end;
    std::string text;  // a name or string decoded; a regular token as it is
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The lexical level of PDF (ISO 32000-1, 7.2 and 7.3) over a span of bytes.
class PDFLexer {
  public:
    explicit PDFLexer(std::string_view bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

    [[nodiscard]] std::size_t position() const { return at_; }
    void moveTo(std::size_t at) { at_ = at; }
    [[nodiscard]] bool broken() const { return broken_; }

    Token next() {
        skipSpaceAndComments();
        Token token;
        token.begin = at_;
        if (at_ >= bytes_.size()) return token;
        const char c = bytes_[at_];
        if (c == '/') {
            token.kind = Token::Kind::name;
            ++at_;
            while (at_ < bytes_.size() && !isPDFSpace(bytes_[at_]) && !isPDFDelimiter(bytes_[at_])) {
                if (bytes_[at_] == '#' && at_ + 2 < bytes_.size() && isHexDigit(bytes_[at_ + 1]) &&
                    isHexDigit(bytes_[at_ + 2])) {
                    token.text +=
                        static_cast<char>(std::stoi(std::string(bytes_.substr(at_ + 1, 2)), nullptr, 16));
                    at_ += 3;
                } else {
                    token.text += bytes_[at_++];
                }
            }
        } else if (c == '(') {
            token.kind = Token::Kind::string;
            literalString(token.text);
        } else if (c == '<' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '<') {
            token.kind = Token::Kind::dictionaryStart;
            at_ += 2;
        } else if (c == '>' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '>') {
            token.kind = Token::Kind::dictionaryEnd;
            at_ += 2;
        } else if (c == '<') {
            token.kind = Token::Kind::string;
            hexString(token.text);
        } else if (isPDFDelimiter(c)) {
            token.kind = Token::Kind::delimiter;
            token.text = c;
            ++at_;
        } else {
            token.kind = Token::Kind::regular;
            const std::size_t start = at_;
            while (at_ < bytes_.size() && !isPDFSpace(bytes_[at_]) && !isPDFDelimiter(bytes_[at_])) ++at_;
            token.text = std::string(bytes_.substr(start, at_ - start));
        }
        token.end = at_;
        return token;
    }

  private:
    void skipSpaceAndComments() {
        while (at_ < bytes_.size()) {
            if (isPDFSpace(bytes_[at_])) {
                ++at_;
            } else if (bytes_[at_] == '%') {
                while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
            } else {
                break;
            }
        }
    }

    void literalString(std::string& into) {
        ++at_;
        int depth = 1;
        while (at_ < bytes_.size()) {
            const char c = bytes_[at_++];
            if (c == '\\') {
                if (at_ >= bytes_.size()) break;
                const char e = bytes_[at_++];
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0; k < 2 && at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '7';
                         ++k) {
                        value = value * 8 + (bytes_[at_++] - '0');
                    }
                    into += static_cast<char>(value & 0xFF);
                } else if (e == 'n') {
                    into += '\n';
                } else if (e == 'r') {
                    into += '\r';
                } else if (e == 't') {
                    into += '\t';
                } else if (e == 'b') {
                    into += '\b';
                } else if (e == 'f') {
                    into += '\f';
                } else if (e == '\r' || e == '\n') {
                    if (e == '\r' && at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
                } else {
                    into += e;
                }
                continue;
            }
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) return;
            into += c;
        }
        broken_ = true;
    }

    void hexString(std::string& into) {
        ++at_;
        int high = -1;
        while (at_ < bytes_.size()) {
            const char c = bytes_[at_++];
            if (c == '>') {
                if (high >= 0) into += static_cast<char>(high << 4);
                return;
            }
            if (isPDFSpace(c)) continue;
            if (!isHexDigit(c)) break;
            const int digit = c <= '9' ? c - '0' : lower(c) - 'a' + 10;
            if (high < 0) {
                high = digit;
            } else {
                into += static_cast<char>((high << 4) | digit);
                high = -1;
            }
        }
        broken_ = true;
    }

    std::string_view bytes_;
    std::size_t at_;
    bool broken_ = false;
};

std::optional<std::uint64_t> unsignedNumber(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// True when "NUMBER GENERATION obj" starts at `at`; its number then in `number`.
bool objectStartsAt(std::string_view bytes, std::size_t at, std::uint64_t* number = nullptr) {
    if (at >= bytes.size()) return false;
    PDFLexer lexer(bytes, at);
    const Token first = lexer.next();
    const Token second = lexer.next();
    const Token keyword = lexer.next();
    if (first.begin != at || first.kind != Token::Kind::regular || second.kind != Token::Kind::regular ||
        keyword.text != "obj") {
        return false;
    }
    const auto value = unsignedNumber(first.text);
    if (!value || !unsignedNumber(second.text)) return false;
    if (number != nullptr) *number = *value;
    return true;
}

std::optional<std::string> inflated(std::string_view data) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    std::string out;
    std::array<char, 16384> buffer{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = buffer.size();
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
        if (out.size() > kMaximumInflated || (status == Z_BUF_ERROR && stream.avail_in == 0)) break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

class PDFChecker {
  public:
    PDFChecker(std::string_view bytes, const std::vector<std::string>& schemes)
        : bytes_(bytes), schemes_(schemes) {}

    std::optional<PictureFault> check() {
        if (!bytes_.starts_with("%PDF-1.") && !bytes_.starts_with("%PDF-2.")) return malformed("not a PDF");
        std::size_t end = bytes_.size();
        while (end > 0 && isPDFSpace(bytes_[end - 1])) --end;
        if (!bytes_.substr(0, end).ends_with("%%EOF")) return malformed("the PDF does not end as one");
        if (auto fault = crossReference()) return fault;
        return objects(bytes_, true);
    }

  private:
    // startxref, and the table or stream it points at.
    std::optional<PictureFault> crossReference() {
        const std::size_t tail = bytes_.size() > 1024 ? bytes_.size() - 1024 : 0;
        const std::size_t found = bytes_.rfind("startxref");
        if (found == std::string_view::npos || found < tail) return malformed("the PDF has no startxref");
        PDFLexer lexer(bytes_, found + 9);
        const auto offset = unsignedNumber(lexer.next().text);
        if (!offset || *offset >= bytes_.size()) return malformed("the PDF's startxref points nowhere");
        lexer.moveTo(*offset);
        const Token first = lexer.next();
        if (first.begin != *offset) return malformed("the PDF's startxref points nowhere");
        if (first.text != "xref") {
            // A cross-reference stream: its entries are compressed, so lengths are found by search.
            if (!objectStartsAt(bytes_, *offset)) return malformed("the PDF's startxref points at no table");
            searchForObjects_ = true;
            return std::nullopt;
        }
        while (true) {
            const Token start = lexer.next();
            if (start.text == "trailer") break;
            const Token count = lexer.next();
            const auto firstNumber = unsignedNumber(start.text);
            const auto entries = unsignedNumber(count.text);
            if (!firstNumber || !entries || *entries > bytes_.size() / 20) {
                return malformed("the PDF's xref is broken");
            }
            std::size_t at = count.end;
            while (at < bytes_.size() && isPDFSpace(bytes_[at])) ++at;
            for (std::uint64_t i = 0; i < *entries; ++i, at += 20) {
                if (bytes_.size() - at < 20) return malformed("the PDF's xref is cut short");
                const auto place = unsignedNumber(bytes_.substr(at, 10));
                const char kind = bytes_[at + 17];
                if (!place || bytes_[at + 10] != ' ' || !unsignedNumber(bytes_.substr(at + 11, 5)) ||
                    (kind != 'n' && kind != 'f')) {
                    return malformed("the PDF's xref is broken");
                }
                if (kind == 'n') {
                    // At an object; the back end's table gives numbers it reserved but never wrote
                    // the place of another object, so the number itself may differ.
                    std::uint64_t number = 0;
                    if (!objectStartsAt(bytes_, *place, &number)) {
                        return malformed("the PDF's xref points at no object");
                    }
                    if (number == *firstNumber + i) offsets_[number] = *place;
                }
            }
            lexer.moveTo(at);
        }
        if (lexer.next().kind != Token::Kind::dictionaryStart) {
            return malformed("the PDF's trailer is broken");
        }
        for (Token token = lexer.next(); token.kind != Token::Kind::dictionaryEnd; token = lexer.next()) {
            if (token.kind == Token::Kind::end) return malformed("the PDF's trailer is broken");
            if (token.kind == Token::Kind::name && token.text == "Root") hasRoot_ = true;
        }
        if (!hasRoot_) return malformed("the PDF's trailer names no catalogue");
        return std::nullopt;
    }

    // The integer value of object `number`: an indirect stream length.
    std::optional<std::uint64_t> integerObject(std::uint64_t number) {
        std::optional<std::size_t> place;
        if (const auto known = offsets_.find(number); known != offsets_.end()) {
            place = known->second;
        } else if (searchForObjects_) {
            const std::string start = std::to_string(number) + " 0 obj";
            for (std::size_t found = bytes_.find(start); found != std::string_view::npos;
                 found = bytes_.find(start, found + 1)) {
                if (found == 0 || isPDFSpace(bytes_[found - 1])) {
                    place = found;
                    break;
                }
            }
        }
        if (!place) return std::nullopt;
        PDFLexer lexer(bytes_, *place);
        for (int i = 0; i < 3; ++i) (void)lexer.next();
        const auto value = unsignedNumber(lexer.next().text);
        if (lexer.next().text != "endobj") return std::nullopt;
        return value;
    }

    std::optional<PictureFault> nameFault(const Token& name, PDFLexer& lexer) {
        static constexpr std::array<std::string_view, 18> kRefused{
            "JS",         "JavaScript", "Launch",   "OpenAction", "AA",           "SubmitForm",
            "ImportData", "ResetForm",  "GoToR",    "GoToE",      "EmbeddedFile", "EmbeddedFiles",
            "RichMedia",  "XFA",        "AcroForm", "Rendition",  "Movie",        "Sound"};
        if (std::find(kRefused.begin(), kRefused.end(), name.text) != kRefused.end()) {
            return active("the PDF holds /" + std::string(name.text));
        }
        if (name.text == "URI") {
            const std::size_t after = lexer.position();
            const Token value = lexer.next();
            if (value.kind == Token::Kind::name) {
                lexer.moveTo(after);  // "/S /URI": the action's type, its URI next
            } else if (value.kind != Token::Kind::string || !isURLOfScheme(value.text, schemes_)) {
                return external("the PDF links to a URL of another scheme");
            }
        }
        return std::nullopt;
    }

    // Every object of `bytes` (the file, or an object stream's inflated objects, which hold no
    // streams), stream data skipped by its length.
    std::optional<PictureFault> objects(std::string_view bytes, bool streams) {
        PDFLexer lexer(bytes);
        int depth = 0;
        // The object's /Length; kept as a pair, which compilers follow better than an optional here.
        std::uint64_t length = 0;
        bool hasLength = false;
        bool objectStream = false;
        bool flate = false;
        bool otherFilter = false;
        std::string lastKey;
        while (true) {
            const Token token = lexer.next();
            if (lexer.broken()) return malformed("a PDF string is not closed");
            if (token.kind == Token::Kind::end) return std::nullopt;
            if (token.kind == Token::Kind::dictionaryStart) {
                if (++depth > 64) return malformed("the PDF is nested too deeply");
                continue;
            }
            if (token.kind == Token::Kind::dictionaryEnd) {
                --depth;
                continue;
            }
            if (token.kind == Token::Kind::name) {
                if (auto fault = nameFault(token, lexer)) return fault;
                if (depth == 1) {
                    if (lastKey == "Type" && token.text == "ObjStm") objectStream = true;
                    if (lastKey == "Filter") (token.text == "FlateDecode" ? flate : otherFilter) = true;
                    if (token.text == "DecodeParms") otherFilter = true;
                    if (token.text == "Length") {
                        const std::size_t after = lexer.position();
                        const auto direct = unsignedNumber(lexer.next().text);
                        const std::size_t afterNumber = lexer.position();
                        const Token generation = lexer.next();
                        const Token reference = lexer.next();
                        if (direct && unsignedNumber(generation.text) && reference.text == "R") {
                            const auto indirect = integerObject(*direct);
                            if (!indirect) return malformed("a PDF stream's length is not an integer");
                            length = *indirect;
                            hasLength = true;
                        } else {
                            length = direct.value_or(0);
                            hasLength = direct.has_value();
                            lexer.moveTo(direct ? afterNumber : after);
                        }
                    }
                }
                lastKey = token.text;
                continue;
            }
            if (token.kind == Token::Kind::regular && token.text == "obj") {
                depth = 0;
                hasLength = false;
                objectStream = flate = otherFilter = false;
                lastKey.clear();
                continue;
            }
            if (token.kind == Token::Kind::regular && token.text == "stream") {
                if (!streams) return malformed("a PDF object stream holds a stream");
                std::size_t start = token.end;
                if (bytes.substr(start).starts_with("\r\n")) {
                    start += 2;
                } else if (bytes.substr(start).starts_with("\n")) {
                    start += 1;
                } else {
                    return malformed("a PDF stream does not start on a line of its own");
                }
                if (!hasLength || length > bytes.size() - start) {
                    return malformed("a PDF stream's length is wrong");
                }
                std::size_t after = start + length;
                while (after < bytes.size() && isPDFSpace(bytes[after])) ++after;
                if (!bytes.substr(after).starts_with("endstream")) {
                    return malformed("a PDF stream's length is wrong");
                }
                if (objectStream) {
                    if (!flate || otherFilter) {
                        return malformed("a PDF object stream is compressed unchecked");
                    }
                    const auto objects = inflated(bytes.substr(start, length));
                    if (!objects) return malformed("a PDF object stream is corrupt");
                    if (auto fault = this->objects(*objects, false)) return fault;
                }
                lexer.moveTo(after + 9);
                continue;
            }
            lastKey.clear();
        }
    }

    std::string_view bytes_;
    const std::vector<std::string>& schemes_;
    std::map<std::uint64_t, std::size_t> offsets_;
    bool searchForObjects_ = false;
    bool hasRoot_ = false;
};

}  // namespace

std::optional<PictureFault> pdfFault(std::string_view bytes, const std::vector<std::string>& urlSchemes) {
    return PDFChecker(bytes, urlSchemes).check();
}

// MARK: URLs

bool isURLOfScheme(std::string_view url, const std::vector<std::string>& schemes) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == url.size()) return false;
    const std::string scheme = lowered(url.substr(0, colon));
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = scheme[i];
        const bool letter = c >= 'a' && c <= 'z';
        if (!(letter || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))) {
            return false;
        }
    }
    // RFC 3986's unreserved and reserved characters, and percent escapes; one fragment at most.
    constexpr std::string_view kAllowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";
    bool fragment = false;
    for (std::size_t i = colon + 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size() || !isHexDigit(url[i + 1]) || !isHexDigit(url[i + 2])) return false;
            i += 2;
        } else if (c == '#') {
            if (fragment) return false;
            fragment = true;
        } else if (kAllowed.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

}  // namespace widgetkit
