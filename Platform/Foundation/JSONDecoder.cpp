#include "Foundation/JSONDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "Foundation/ISO8601.h"
#include "Foundation/IntegerLimits.h"
#include "Foundation/JSONText.h"
#include "Foundation/Unreachable.h"

namespace foundation {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

static_assert(sizeof(element) <= sizeof(detail::JSONValueHandle::storage));
static_assert(alignof(element) <= alignof(detail::JSONValueHandle));
static_assert(std::is_trivially_copyable_v<element> && std::is_trivially_destructible_v<element>);
// An element is its document and its index on the document's tape, nothing else: two elements are
// the same value exactly when their bytes are equal, which is how a failed value is found again.
static_assert(sizeof(element) == 2 * sizeof(void*));

// Objects up to this size are checked for duplicate keys pairwise; larger ones by sorting.
constexpr std::size_t kPairwiseDuplicateLimit = 16;

detail::JSONValueHandle wrap(const element& value) {
    detail::JSONValueHandle handle;
    std::memcpy(handle.storage.data(), &value, sizeof value);
    return handle;
}

element unwrap(const detail::JSONValueHandle& handle) {
    element value;
    std::memcpy(&value, handle.storage.data(), sizeof value);
    return value;
}

int compare(const detail::JSONValueHandle& a, const detail::JSONValueHandle& b) {
    return std::memcmp(a.storage.data(), b.storage.data(), sizeof(element));
}

// One step of the way from the root to a value: a member's key (and where its text starts), or an
// array element's index.
struct PathStep {
    std::string_view key;
    std::size_t keyOffset = 0;
    std::optional<std::size_t> index;
};

// Walks the parsed document and its text side by side, in document order, handing each value with
// the offset of its text and the path to it to visit, until visit answers true. The parser has
// validated the text and keeps members in the text's order, so each value's token is the next one
// in the text. This is how the decoder learns where a value is: the parsed document keeps no
// offsets. It runs only on the slow paths, never per read. Recursion is bounded by the parser's
// depth limit.
template <typename Visit>
class SourceWalk {
  public:
    SourceWalk(std::string_view text, Visit& visit) : text_(text), visit_(visit) {}

    bool walk(const element& value) {
        position_ = std::min(json_text::skipSpace(text_, position_), text_.size());
        if (visit_(value, position_, std::as_const(path_))) return true;
        switch (value.type()) {
            case element_type::ARRAY: {
                ++position_;  // [
                std::size_t index = 0;
                const simdjson::dom::array array = value.get_array().value_unsafe();
                for (const element child : array) {
                    skipComma();
                    path_.push_back({{}, 0, index++});
                    if (walk(child)) return true;
                    path_.pop_back();
                }
                skipPast(']');
                break;
            }
            case element_type::OBJECT: {
                ++position_;  // {
                const simdjson::dom::object object = value.get_object().value_unsafe();
                for (const auto field : object) {
                    skipComma();
                    const std::size_t keyOffset = position_;
                    position_ = json_text::skipString(text_, position_);
                    skipPast(':');
                    path_.push_back({field.key, keyOffset, std::nullopt});
                    if (walk(field.value)) return true;
                    path_.pop_back();
                }
                skipPast('}');
                break;
            }
            case element_type::STRING:
                position_ = json_text::skipString(text_, position_);
                break;
            case element_type::INT64:
            case element_type::UINT64:
            case element_type::DOUBLE:
                position_ = json_text::skipNumber(text_, position_);
                break;
            case element_type::BOOL:
                position_ += value.get_bool().value_unsafe() ? 4 : 5;
                break;
            case element_type::NULL_VALUE:
                position_ += 4;
                break;
        }
        return false;
    }

  private:
    void skipComma() {
        position_ = json_text::skipSpace(text_, position_);
        if (position_ < text_.size() && text_[position_] == ',') {
            position_ = json_text::skipSpace(text_, position_ + 1);
        }
    }
    void skipPast(char c) {
        position_ = json_text::skipSpace(text_, position_);
        if (position_ < text_.size() && text_[position_] == c) ++position_;
    }

    std::string_view text_;
    Visit& visit_;
    std::size_t position_ = 0;
    std::vector<PathStep> path_;
};

template <typename Visit>
void walkSource(std::string_view text, const element& root, Visit visit) {
    SourceWalk<Visit>(text, visit).walk(root);
}

std::string joinedPath(const std::vector<PathStep>& path) {
    std::string text;
    for (const PathStep& step : path) {
        if (step.index) {
            text.append("[").append(std::to_string(*step.index)).append("]");
        } else {
            if (!text.empty()) text += '.';
            text.append(step.key);
        }
    }
    return text;
}

// The failure of a decode that parsed, with the place of the value it is about.
DecodingFailure describeFailure(const detail::DecodingState& state) {
    DecodingFailure failure;
    failure.error = state.error.value_or(DecodingError::dataCorrupted);
    failure.expected = state.expected;
    walkSource(state.text, unwrap(state.root),
               [&](const element& value, std::size_t offset, const std::vector<PathStep>& path) {
                   if (compare(wrap(value), state.failedValue) != 0) return false;
                   failure.key = joinedPath(path);
                   failure.byteOffset = state.failedAtKey && !path.empty() ? path.back().keyOffset : offset;
                   return true;
               });
    if (state.missingKey) {
        if (!failure.key.empty()) failure.key += '.';
        failure.key += *state.missingKey;
    }
    return failure;
}

// The failure of a document the parser refused.
DecodingFailure describeParseError(std::string_view text, simdjson::error_code code) {
    DecodingFailure failure;
    failure.error = DecodingError::dataCorrupted;
    if (const auto fault = json_text::firstFault(text)) {
        failure.expected = fault->expected;
        failure.byteOffset = fault->offset;
    } else {
        // The parser has a limit the scan does not know of: say what it said.
        failure.expected = std::string("valid JSON (") + simdjson::error_message(code) + ")";
    }
    return failure;
}

// Describes a Unicode key for a message: quotes, backslashes and control characters escaped.
std::string printableKey(std::string_view key) {
    std::string text;
    text.reserve(key.size());
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            constexpr std::string_view kHex = "0123456789abcdef";
            text.append("\\u00").append(1, kHex[byte >> 4U]).append(1, kHex[byte & 0xFU]);
        } else {
            text += c;
        }
    }
    return text;
}

bool hasDuplicateKeys(const simdjson::dom::object& object) {
    const std::size_t count = object.size();
    if (count < 2) return false;
    if (count <= kPairwiseDuplicateLimit) {
        // Texts and lengths in separate arrays, compared only when the lengths agree.
        std::array<const char*, kPairwiseDuplicateLimit> texts{};
        std::array<std::uint32_t, kPairwiseDuplicateLimit> lengths{};
        std::size_t n = 0;
        for (auto field = object.begin(); field != object.end(); ++field) {
            const std::uint32_t length = field.key_length();
            const char* text = field.key_c_str();
            for (std::size_t i = 0; i < n; ++i) {
                if (lengths[i] == length && std::memcmp(texts[i], text, length) == 0) return true;
            }
            texts[n] = text;
            lengths[n] = length;
            ++n;
        }
        return false;
    }
    std::vector<std::string_view> keys;
    keys.reserve(count);
    for (const auto field : object) keys.push_back(field.key);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// Documents up to this size are parsed with the thread's reused parser.
constexpr std::size_t kReusedParserCapacity = 4096;

// Marks the thread's reused parser free again on every way out of a decode, exceptions included.
class ParserUse {
  public:
    explicit ParserUse(bool& inUse) : inUse_(inUse) {}
    ParserUse(const ParserUse&) = delete;
    ParserUse& operator=(const ParserUse&) = delete;
    ~ParserUse() { inUse_ = false; }

  private:
    bool& inUse_;
};

}  // namespace

bool Decoder::isNull() const {
    return unwrap(value_).is_null();
}

std::optional<detail::JSONValueHandle> Decoder::openObject(detail::ObjectMembers& members) const {
    if (failed()) return std::nullopt;
    simdjson::dom::object object;
    if (unwrap(value_).get_object().get(object) != simdjson::SUCCESS) {
        fail(DecodingError::typeMismatch, "an object");
        return std::nullopt;
    }
    // A larger object keeps its members in the document; lookups walk it.
    if (object.size() > detail::ObjectMembers::kCapacity) {
        members.hasDuplicates = hasDuplicateKeys(object);
        return value_;
    }
    // One walk both gathers the members and checks each key against those before it.
    std::size_t count = 0;
    bool duplicates = false;
    for (auto field = object.begin(); field != object.end(); ++field) {
        if (count == detail::ObjectMembers::kCapacity) {  // defensive: size() is exact
            members.hasDuplicates = hasDuplicateKeys(object);
            return value_;
        }
        const std::size_t length = field.key_length();
        const char* key = field.key_c_str();
        for (std::size_t i = 0; i < count; ++i) {
            const detail::ObjectMembers::Member& earlier = members.members[i];
            if (earlier.keyLength == length && std::memcmp(earlier.key, key, length) == 0) {
                duplicates = true;
                break;
            }
        }
        const element value = field.value();
        members.members[count] = {key, length, {wrap(value), value.is_null()}};
        ++count;
    }
    members.count = count;
    members.gathered = true;
    members.hasDuplicates = duplicates;
    return value_;
}

bool Decoder::member(const detail::JSONValueHandle& object, std::string_view key,
                     detail::MemberValue& value) {
    simdjson::dom::object asObject;
    if (unwrap(object).get_object().get(asObject) != simdjson::SUCCESS) return false;
    // at_key compares the unescaped key text, so "\u0064ate" finds "date".
    element found;
    if (asObject.at_key(key).get(found) != simdjson::SUCCESS) return false;
    value = {wrap(found), found.is_null()};
    return true;
}

bool Decoder::uniqueMember(const detail::JSONValueHandle& object, std::string_view key,
                           detail::MemberValue& value) const {
    simdjson::dom::object asObject;
    if (unwrap(object).get_object().get(asObject) != simdjson::SUCCESS) return false;
    bool found = false;
    for (const auto field : asObject) {
        if (field.key != key) continue;
        if (found) {
            Decoder(*state_, wrap(field.value)).failDuplicateKey();
            return false;
        }
        value = {wrap(field.value), field.value.is_null()};
        found = true;
    }
    return found;
}

std::optional<bool> Decoder::readBool() const {
    bool value = false;
    if (unwrap(value_).get_bool().get(value) != simdjson::SUCCESS) {
        fail(DecodingError::typeMismatch, "a boolean");
        return std::nullopt;
    }
    return value;
}

std::string_view Decoder::numberText() const {
    // The parser keeps only a double for such a number. Its digits are found in the text once per
    // decode: one walk notes where every such number starts, sorted for lookups.
    detail::DecodingState& state = *state_;
    if (!state.numberTextsBuilt) {
        state.numberTextsBuilt = true;
        walkSource(state.text, unwrap(state.root),
                   [&](const element& value, std::size_t offset, const auto&) {
                       if (value.type() == element_type::DOUBLE) {
                           state.numberTexts.push_back({wrap(value), offset});
                       }
                       return false;
                   });
        std::sort(state.numberTexts.begin(), state.numberTexts.end(),
                  [](const detail::NumberText& a, const detail::NumberText& b) {
                      return compare(a.value, b.value) < 0;
                  });
    }
    const auto found =
        std::lower_bound(state.numberTexts.begin(), state.numberTexts.end(), value_,
                         [](const detail::NumberText& entry, const detail::JSONValueHandle& value) {
                             return compare(entry.value, value) < 0;
                         });
    if (found == state.numberTexts.end() || compare(found->value, value_) != 0) return {};
    return state.text.substr(found->offset, json_text::skipNumber(state.text, found->offset) - found->offset);
}

// Integers in JSON may carry a fraction or an exponent (92.0, 1e2, 1.5e1), which the parser turns
// into a double: near 2^53 and above that is no longer the number written (9007199254740993.0 reads
// as ...992). So such a number is read again from its digits, with integer arithmetic: exactly the
// integer it is, or refused.
std::optional<std::int64_t> Decoder::readInt64() const {
    const element value = unwrap(value_);
    std::string_view expected = "an integer";
    switch (value.type()) {
        case element_type::INT64:
            return value.get_int64().value_unsafe();
        case element_type::UINT64:
            expected = "a signed 64-bit integer";  // above INT64_MAX
            break;
        case element_type::DOUBLE: {
            const double number = value.get_double().value_unsafe();
            if (std::trunc(number) != number) break;  // no whole number rounds to a fraction
            const json_text::IntegerText integer = json_text::readInteger(numberText());
            if (integer.kind == json_text::IntegerText::Kind::fraction) break;
            if (integer.kind == json_text::IntegerText::Kind::integer) {
                if (const auto exact = signedInt64(integer.negative, integer.magnitude)) return exact;
            }
            expected = "a signed 64-bit integer";
            break;
        }
        default:
            break;  // other types are no number
    }
    fail(DecodingError::typeMismatch, expected);
    return std::nullopt;
}

std::optional<std::uint64_t> Decoder::readUInt64() const {
    const element value = unwrap(value_);
    std::string_view expected = "an integer";
    switch (value.type()) {
        case element_type::UINT64:
            return value.get_uint64().value_unsafe();
        case element_type::INT64: {
            const std::int64_t number = value.get_int64().value_unsafe();
            if (number >= 0) return static_cast<std::uint64_t>(number);
            expected = "an unsigned 64-bit integer";
            break;
        }
        case element_type::DOUBLE: {
            const double number = value.get_double().value_unsafe();
            if (std::trunc(number) != number) break;
            const json_text::IntegerText integer = json_text::readInteger(numberText());
            if (integer.kind == json_text::IntegerText::Kind::fraction) break;
            if (integer.kind == json_text::IntegerText::Kind::integer && !integer.negative) {
                return integer.magnitude;
            }
            expected = "an unsigned 64-bit integer";
            break;
        }
        default:
            break;
    }
    fail(DecodingError::typeMismatch, expected);
    return std::nullopt;
}

std::optional<double> Decoder::readDouble(std::string_view expected) const {
    double number = 0;
    // get_double converts integers as well.
    if (unwrap(value_).get_double().get(number) != simdjson::SUCCESS) {
        fail(DecodingError::typeMismatch, expected);
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> Decoder::readString() const {
    std::string_view text;
    if (unwrap(value_).get_string().get(text) != simdjson::SUCCESS) {
        fail(DecodingError::typeMismatch, "a string");
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<Date> Decoder::readDate() const {
    constexpr std::string_view kISO8601 = "a date in ISO 8601 form";
    switch (state_->dateStrategy) {
        case DateDecodingStrategy::iso8601: {
            std::string_view text;
            if (unwrap(value_).get_string().get(text) != simdjson::SUCCESS) {
                fail(DecodingError::typeMismatch, kISO8601);
                return std::nullopt;
            }
            std::optional<Date> date = parseISO8601(text);
            if (!date) fail(DecodingError::dataCorrupted, kISO8601);
            return date;
        }
        case DateDecodingStrategy::deferredToDate: {
            const std::optional<double> seconds = readDouble("a date as seconds since 2001-01-01");
            if (!seconds) return std::nullopt;
            return Date::fromTimeIntervalSince1970(*seconds + kReferenceDateSince1970);
        }
        case DateDecodingStrategy::secondsSince1970: {
            const std::optional<double> seconds = readDouble("a date as seconds since 1970-01-01");
            if (!seconds) return std::nullopt;
            return Date::fromTimeIntervalSince1970(*seconds);
        }
        case DateDecodingStrategy::millisecondsSince1970: {
            const std::optional<double> milliseconds = readDouble("a date as milliseconds since 1970-01-01");
            if (!milliseconds) return std::nullopt;
            return Date::fromTimeIntervalSince1970(*milliseconds / 1000.0);
        }
    }
    unreachable("unknown date decoding strategy");
}

std::string DecodingFailure::description() const {
    std::string text;
    if (!key.empty()) text.append("key \"").append(printableKey(key)).append("\": ");
    text.append("expected ").append(expected);
    if (byteOffset) text.append(", at byte ").append(std::to_string(*byteOffset));
    return text;
}

bool JSONDecoder::runErased(std::string_view bytes, void* context, void (*body)(void*, const Decoder&),
                            DecodingFailure* failure) const {
    // The DOM parser validates the whole text before anything is read: UTF-8, syntax, the depth
    // limit (1024, reported as an error rather than recursion) and that only white space follows
    // the value. The text is copied into a padded buffer, as simdjson requires.
    //
    // A failure is described afterwards, while the parsed document still exists. The parser keeps no
    // offsets, so a value's place is found by walking the parsed document and the text side by side;
    // a document the parser refused is scanned by json_text::firstFault, which names the first place
    // the text stops being JSON (should the parser refuse what the scan accepts, the parser's own
    // message is given, without a place).
    const auto parseAndRead = [&](simdjson::dom::parser& parser) {
        element root;
        if (const simdjson::error_code code = parser.parse(bytes.data(), bytes.size(), true).get(root);
            code != simdjson::SUCCESS) {
            if (failure) *failure = describeParseError(bytes, code);
            return false;
        }
        detail::DecodingState state;
        state.dateStrategy = dateDecodingStrategy;
        state.text = bytes;
        state.root = wrap(root);
        const Decoder decoder(state, state.root);
        body(context, decoder);
        if (!state.error) return true;
        if (failure) *failure = describeFailure(state);
        return false;
    };
    try {
        // A new parser costs more than parsing a small document: it allocates and frees about seven buffers.
        // A smaller maximum capacity or depth does not make that cheaper (the buffers are sized by the
        // document either way), and the on-demand parser does not validate what it skips. So each thread
        // keeps one parser for documents up to kReusedParserCapacity. It carries no data from one decode to
        // the next: the last document's bytes stay in its buffers unread, every parse overwrites what it
        // reads before reading it, and a Decoder sees only the root of its own parse. Its capacity is capped,
        // so a thread never holds more than about 75 KiB for it. Larger documents, and a decode started while
        // the thread's parser is in use (a type decoding JSON inside its own decode), get a parser of their
        // own.
        thread_local simdjson::dom::parser reusedParser(kReusedParserCapacity);
        thread_local bool reusedParserInUse = false;
        if (reusedParserInUse || bytes.size() > kReusedParserCapacity) {
            simdjson::dom::parser ownParser;
            return parseAndRead(ownParser);
        }
        reusedParserInUse = true;
        const ParserUse use(reusedParserInUse);
        return parseAndRead(reusedParser);
    } catch (...) {
        // Allocation failure, or a type's own code throwing: the decode fails as a whole.
        if (failure) {
            *failure = {};
            failure->expected = "a value the type could read without an exception";
        }
        return false;
    }
}

}  // namespace foundation
