#include "Foundation/JSONDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include <simdjson.h>

#include "Foundation/ISO8601.h"

namespace foundation {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

static_assert(sizeof(element) <= sizeof(detail::JSONValueHandle::storage));
static_assert(alignof(element) <= alignof(detail::JSONValueHandle));
static_assert(std::is_trivially_copyable_v<element> && std::is_trivially_destructible_v<element>);

constexpr double kReferenceDateSince1970 = 978'307'200.0;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;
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
        fail(DecodingError::typeMismatch);
        return std::nullopt;
    }
    // A larger object keeps its members in the document; lookups walk it.
    const auto openLarge = [&]() -> std::optional<detail::JSONValueHandle> {
        if (hasDuplicateKeys(object)) {
            fail(DecodingError::dataCorrupted);
            return std::nullopt;
        }
        return value_;
    };
    if (object.size() > detail::ObjectMembers::kCapacity) return openLarge();
    // One walk both gathers the members and checks each key against those before it.
    std::size_t count = 0;
    for (auto field = object.begin(); field != object.end(); ++field) {
        if (count == detail::ObjectMembers::kCapacity) return openLarge();  // defensive: size() is exact
        const std::size_t length = field.key_length();
        const char* key = field.key_c_str();
        for (std::size_t i = 0; i < count; ++i) {
            const detail::ObjectMembers::Member& earlier = members.members[i];
            if (earlier.keyLength == length && std::memcmp(earlier.key, key, length) == 0) {
                fail(DecodingError::dataCorrupted);
                return std::nullopt;
            }
        }
        const element value = field.value();
        members.members[count] = {key, length, {wrap(value), value.is_null()}};
        ++count;
    }
    members.count = count;
    members.gathered = true;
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

std::optional<bool> Decoder::readBool() const {
    bool value = false;
    if (unwrap(value_).get_bool().get(value) != simdjson::SUCCESS) {
        fail(DecodingError::typeMismatch);
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> Decoder::readInt64() const {
    const element value = unwrap(value_);
    switch (value.type()) {
        case element_type::INT64:
            return value.get_int64().value_unsafe();
        case element_type::DOUBLE: {
            // Integers written with a zero fraction or an exponent (92.0, 1e2) are integers still.
            const double number = value.get_double().value_unsafe();
            if (number >= -kTwoTo63 && number < kTwoTo63 && std::trunc(number) == number) {
                return static_cast<std::int64_t>(number);
            }
            break;
        }
        default:
            break;  // UINT64 is above INT64_MAX; other types are no number
    }
    fail(DecodingError::typeMismatch);
    return std::nullopt;
}

std::optional<std::uint64_t> Decoder::readUInt64() const {
    const element value = unwrap(value_);
    switch (value.type()) {
        case element_type::UINT64:
            return value.get_uint64().value_unsafe();
        case element_type::INT64: {
            const std::int64_t number = value.get_int64().value_unsafe();
            if (number >= 0) return static_cast<std::uint64_t>(number);
            break;
        }
        case element_type::DOUBLE: {
            const double number = value.get_double().value_unsafe();
            if (number >= 0 && number < kTwoTo64 && std::trunc(number) == number) {
                return static_cast<std::uint64_t>(number);
            }
            break;
        }
        default:
            break;
    }
    fail(DecodingError::typeMismatch);
    return std::nullopt;
}

std::optional<double> Decoder::readDouble() const {
    double number = 0;
    // get_double converts integers as well.
    if (unwrap(value_).get_double().get(number) != simdjson::SUCCESS) {
        fail(DecodingError::typeMismatch);
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> Decoder::readString() const {
    std::string_view text;
    if (unwrap(value_).get_string().get(text) != simdjson::SUCCESS) {
        fail(DecodingError::typeMismatch);
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<Date> Decoder::readDate() const {
    switch (state_->dateStrategy) {
        case DateDecodingStrategy::iso8601: {
            std::string_view text;
            if (unwrap(value_).get_string().get(text) != simdjson::SUCCESS) {
                fail(DecodingError::typeMismatch);
                return std::nullopt;
            }
            std::optional<Date> date = parseISO8601(text);
            if (!date) fail(DecodingError::dataCorrupted);
            return date;
        }
        case DateDecodingStrategy::deferredToDate: {
            const std::optional<double> seconds = readDouble();
            if (!seconds) return std::nullopt;
            return Date::fromTimeIntervalSince1970(*seconds + kReferenceDateSince1970);
        }
        case DateDecodingStrategy::secondsSince1970: {
            const std::optional<double> seconds = readDouble();
            if (!seconds) return std::nullopt;
            return Date::fromTimeIntervalSince1970(*seconds);
        }
        case DateDecodingStrategy::millisecondsSince1970: {
            const std::optional<double> milliseconds = readDouble();
            if (!milliseconds) return std::nullopt;
            return Date::fromTimeIntervalSince1970(*milliseconds / 1000.0);
        }
    }
    fail(DecodingError::dataCorrupted);
    return std::nullopt;
}

bool JSONDecoder::runErased(std::string_view bytes, void* context,
                            void (*body)(void*, const Decoder&)) const {
    // The DOM parser validates the whole text before anything is read: UTF-8, syntax, the depth
    // limit (1024, reported as an error rather than recursion) and that only white space follows
    // the value. The text is copied into a padded buffer, as simdjson requires.
    const auto parseAndRead = [&](simdjson::dom::parser& parser) {
        element root;
        if (parser.parse(bytes.data(), bytes.size(), true).get(root) != simdjson::SUCCESS) return false;
        detail::DecodingState state;
        state.dateStrategy = dateDecodingStrategy;
        const Decoder decoder(state, wrap(root));
        body(context, decoder);
        return !state.error.has_value();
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
        return false;
    }
}

}  // namespace foundation
