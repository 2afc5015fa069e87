#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Foundation/CodingKey.h"
#include "Foundation/Date.h"

namespace foundation {

class Decoder;

// A type that reads itself: `static std::optional<T> decode(const foundation::Decoder&)`. It returns
// absent when it cannot build a value; the decoder then fails as a whole.
template <typename T>
concept Decodable = requires(const Decoder& decoder) {
    { T::decode(decoder) } -> std::same_as<std::optional<T>>;
};

enum class DecodingError : std::uint8_t {
    keyNotFound,    // a required key is missing
    valueNotFound,  // a required value is null
    typeMismatch,   // a value of another JSON type, or a number outside the requested type
    dataCorrupted,  // a value of the right type that does not fit (a date string, an enum's raw text),
                    // a key the type reads given twice, or a document that is no valid JSON
};

// The first fault of a decode that failed, described for a person.
struct DecodingFailure {
    DecodingError error = DecodingError::dataCorrupted;
    // The coding path of the failing value, keys joined by '.' ("inner.count"); for a missing key,
    // the path of that key. Empty at the top level and for a document that is no valid JSON.
    std::string key;
    // What was expected there: "an integer", "a signed 64-bit integer", "a date in ISO 8601 form",
    // "an object", "a value (required key missing)", "the key only once", "',' or '}'", ...
    std::string expected;
    // Where in the document: the start of the failing value; of the object, for a missing key; of the
    // repeated key, for a duplicate; where the text first stops being JSON, for a document that is
    // none (the first fault in the text, which need not be the one the parser met first). Absent
    // when it cannot be told: an exception thrown by the type's own code, or a document the parser
    // refuses for a limit the text scan does not know of (`expected` then quotes the parser).
    std::optional<std::size_t> byteOffset;

    // `key "healthScore": expected an integer, at byte 27`; control characters, quotes and
    // backslashes in the key are escaped, so the text is safe to print.
    [[nodiscard]] std::string description() const;
};

namespace detail {
// A parsed JSON value, held opaquely so that callers need not see the parser's headers.
struct JSONValueHandle {
    alignas(8) std::array<std::byte, 16> storage;  // always written before it is read
};
// A number written with a fraction or an exponent, and where its text starts.
struct NumberText {
    JSONValueHandle value;
    std::size_t offset;
};
// The settings and the first failure of one decode, owned by JSONDecoder::decode. Defined here so
// that the checks every read makes are inlined.
struct DecodingState {
    DateDecodingStrategy dateStrategy = DateDecodingStrategy::deferredToDate;
    std::optional<DecodingError> error;
    // Where the first failure is, kept so that it can be described afterwards: the failing value (the
    // object, for a missing key) and what was expected of it.
    JSONValueHandle failedValue;  // set with error
    std::string_view expected;
    std::optional<std::string> missingKey;
    bool failedAtKey = false;  // the member's key is the fault (a duplicate), not its value
    // The document, for what the parsed values do not keep: a number's digits, a value's place.
    std::string_view text;
    JSONValueHandle root;
    std::vector<NumberText> numberTexts;  // ordered by value; built when first needed
    bool numberTextsBuilt = false;
};
// The members of a small object, gathered once when a keyed container opens it, so that each key
// is found in this short array instead of by walking the parsed document again.
// A member's value as a keyed container finds it, with whether it is null.
struct MemberValue {
    JSONValueHandle handle;
    bool isNull;
};
struct ObjectMembers {
    static constexpr std::size_t kCapacity = 8;
    struct Member {
        const char* key;  // unescaped; it may hold NUL, hence the length
        std::size_t keyLength;
        MemberValue value;
    };
    // Only the first count are set: left unfilled, the rest cost nothing to make.
    std::array<Member, kCapacity> members;
    std::size_t count = 0;
    bool gathered = false;  // false for a larger object: its keys are looked up in the document
    // Some key occurs twice. Lookups then look on past the first match, since a key the type asks
    // for must occur once; other keys may repeat, as unread keys do not matter.
    bool hasDuplicates = false;
};

// What an integer of type T must be, for a value outside its range.
template <typename T>
constexpr std::string_view integerRangeExpectation() {
    constexpr std::array<std::string_view, 4> kSigned = {"a signed 8-bit integer", "a signed 16-bit integer",
                                                         "a signed 32-bit integer",
                                                         "a signed 64-bit integer"};
    constexpr std::array<std::string_view, 4> kUnsigned = {
        "an unsigned 8-bit integer", "an unsigned 16-bit integer", "an unsigned 32-bit integer",
        "an unsigned 64-bit integer"};
    constexpr std::size_t index = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
    return std::is_signed_v<T> ? kSigned[index] : kUnsigned[index];
}
}  // namespace detail

// The reader of one JSON value. Failures are remembered rather than thrown: the first one marks the
// whole decode failed, every later read answers absent at once, and JSONDecoder::decode then yields
// absent even if the type went on to build a value. So no partial record ever escapes.
class Decoder {
  public:
    template <CodingKey Key>
    class KeyedContainer;
    class SingleValueContainer;

    // Fails the decode (typeMismatch) when the value is not an object. A key the type reads
    // (decode, decodeIfPresent, decodeNil, contains) that the object names twice fails it too
    // (dataCorrupted): that duplicate is ambiguous, so it is refused rather than resolved. Keys the
    // type never asks for are ignored, repeated or not.
    template <CodingKey Key>
    [[nodiscard]] KeyedContainer<Key> container() const {
        return KeyedContainer<Key>(*this);
    }
    [[nodiscard]] SingleValueContainer singleValueContainer() const;

    [[nodiscard]] bool failed() const { return state_->error.has_value(); }
    // Fails the decode at this value; `expected` says what it should have been (text that outlives
    // the decode, such as a literal). Only the first failure counts.
    void fail(DecodingError error, std::string_view expected) const {
        if (state_->error) return;
        state_->error = error;
        state_->failedValue = value_;
        state_->expected = expected;
    }
    void fail(DecodingError error) const { fail(error, defaultExpectation(error)); }

    // Reads this value as T (bool, integers, double, std::string, Date, Decodable types); absent and
    // the decode failed when it is not one.
    template <typename T>
    [[nodiscard]] std::optional<T> decodeValue() const;

    [[nodiscard]] bool isNull() const;

  private:
    friend class JSONDecoder;
    Decoder(detail::DecodingState& state, detail::JSONValueHandle value) : state_(&state), value_(value) {}

    static constexpr std::string_view defaultExpectation(DecodingError error) {
        switch (error) {
            case DecodingError::keyNotFound:
                return "a value (required key missing)";
            case DecodingError::valueNotFound:
                return "a value, not null";
            case DecodingError::typeMismatch:
                return "a value of another type";
            case DecodingError::dataCorrupted:
                break;
        }
        return "a value the type accepts";
    }
    // Fails the decode for a required key missing from this value, an object.
    void failMissingKey(std::string_view key) const {
        if (state_->error) return;
        fail(DecodingError::keyNotFound);
        state_->missingKey = key;
    }
    // Fails the decode at this value, the second under a key the type reads.
    void failDuplicateKey() const {
        if (state_->error) return;
        fail(DecodingError::dataCorrupted, "the key only once");
        state_->failedAtKey = true;
    }

    // The object when this value is one; otherwise the decode fails. A small object's members are
    // gathered into members on the way, and whether any key repeats is noted there.
    [[nodiscard]] std::optional<detail::JSONValueHandle> openObject(detail::ObjectMembers& members) const;
    // Sets value to the member's value (possibly null); false when the object has no such key.
    [[nodiscard]] static bool member(const detail::JSONValueHandle& object, std::string_view key,
                                     detail::MemberValue& value);
    // The same for an object in which some key repeats: the whole object is searched, and a second
    // match fails the decode (and answers false).
    [[nodiscard]] bool uniqueMember(const detail::JSONValueHandle& object, std::string_view key,
                                    detail::MemberValue& value) const;

    [[nodiscard]] std::optional<bool> readBool() const;
    // An integer, also when written with a fraction or an exponent that leave it whole (92.0, 1e2,
    // 1.5e1), read exactly from its digits; 92.5, 1e-1 and numbers outside the type are refused.
    [[nodiscard]] std::optional<std::int64_t> readInt64() const;
    [[nodiscard]] std::optional<std::uint64_t> readUInt64() const;
    // This number's text in the document, for one the parser holds as a double.
    [[nodiscard]] std::string_view numberText() const;
    [[nodiscard]] std::optional<double> readDouble(std::string_view expected = "a number") const;
    [[nodiscard]] std::optional<std::string> readString() const;
    [[nodiscard]] std::optional<Date> readDate() const;

    detail::DecodingState* state_;
    detail::JSONValueHandle value_;
};

template <CodingKey Key>
class Decoder::KeyedContainer {
  public:
    // Whether the key is present; a key the object names twice fails the decode and answers false.
    [[nodiscard]] bool contains(const Key& key) const {
        detail::MemberValue value;
        return find(stringValue(key), value);
    }

    // A required value: a missing key (keyNotFound) or null (valueNotFound) fails the decode.
    template <typename T>
    [[nodiscard]] std::optional<T> decode(const Key& key) const {
        if (decoder_.failed()) return std::nullopt;
        const auto& name = stringValue(key);  // may be a string of its own: kept for the failure
        detail::MemberValue value;
        if (!find(name, value)) {
            decoder_.failMissingKey(name);  // unless find failed on a duplicate
            return std::nullopt;
        }
        const Decoder member(*decoder_.state_, value.handle);
        if (value.isNull) {
            member.fail(DecodingError::valueNotFound);
            return std::nullopt;
        }
        return member.template decodeValue<T>();
    }

    // An optional value: a missing key or null gives absent without failing; a value of the wrong
    // type still fails the decode.
    template <typename T>
    [[nodiscard]] std::optional<T> decodeIfPresent(const Key& key) const {
        if (decoder_.failed()) return std::nullopt;
        detail::MemberValue value;
        if (!find(stringValue(key), value) || value.isNull) return std::nullopt;
        return Decoder(*decoder_.state_, value.handle).template decodeValue<T>();
    }

    // True when the key is present and null; a missing key fails the decode.
    [[nodiscard]] bool decodeNil(const Key& key) const {
        if (decoder_.failed()) return false;
        const auto& name = stringValue(key);
        detail::MemberValue value;
        if (!find(name, value)) {
            decoder_.failMissingKey(name);
            return false;
        }
        return value.isNull;
    }

  private:
    friend class Decoder;
    explicit KeyedContainer(const Decoder& decoder)
        : decoder_(decoder), object_(decoder.openObject(members_)) {}

    // Sets value to the member under name; false when there is none (or no object), and false with
    // the decode failed when the object names it twice.
    [[nodiscard]] bool find(std::string_view name, detail::MemberValue& value) const {
        if (!object_) return false;
        if (members_.hasDuplicates) return decoder_.uniqueMember(*object_, name, value);  // rare
        if (!members_.gathered) return Decoder::member(*object_, name, value);
        for (std::size_t i = 0; i < members_.count; ++i) {
            const detail::ObjectMembers::Member& candidate = members_.members[i];
            if (std::string_view(candidate.key, candidate.keyLength) == name) {
                value = candidate.value;
                return true;
            }
        }
        return false;
    }

    Decoder decoder_;
    detail::ObjectMembers members_;  // before object_: openObject fills it while object_ is made
    std::optional<detail::JSONValueHandle> object_;
};

class Decoder::SingleValueContainer {
  public:
    [[nodiscard]] bool decodeNil() const { return decoder_.isNull(); }
    template <typename T>
    [[nodiscard]] std::optional<T> decode() const {
        if (decoder_.isNull()) {
            decoder_.fail(DecodingError::valueNotFound);
            return std::nullopt;
        }
        return decoder_.template decodeValue<T>();
    }

  private:
    friend class Decoder;
    explicit SingleValueContainer(const Decoder& decoder) : decoder_(decoder) {}
    Decoder decoder_;
};

inline Decoder::SingleValueContainer Decoder::singleValueContainer() const {
    return SingleValueContainer(*this);
}

template <typename T>
std::optional<T> Decoder::decodeValue() const {
    if (failed()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        return readBool();
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) {
            const std::optional<std::int64_t> wide = readInt64();
            if (!wide) return std::nullopt;
            if (*wide < std::numeric_limits<T>::min() || *wide > std::numeric_limits<T>::max()) {
                fail(DecodingError::typeMismatch, detail::integerRangeExpectation<T>());
                return std::nullopt;
            }
            return static_cast<T>(*wide);
        } else {
            const std::optional<std::uint64_t> wide = readUInt64();
            if (!wide) return std::nullopt;
            if (*wide > std::numeric_limits<T>::max()) {
                fail(DecodingError::typeMismatch, detail::integerRangeExpectation<T>());
                return std::nullopt;
            }
            return static_cast<T>(*wide);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        const std::optional<double> wide = readDouble();
        if (!wide) return std::nullopt;
        return static_cast<T>(*wide);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return readString();
    } else if constexpr (std::is_same_v<T, Date>) {
        return readDate();
    } else {
        static_assert(
            Decodable<T>,
            "the type cannot be decoded: give it static std::optional<T> decode(const foundation::Decoder&)");
        std::optional<T> result = T::decode(*this);
        if (!result && !failed()) fail(DecodingError::dataCorrupted);
        if (failed()) return std::nullopt;
        return result;
    }
}

// Reads a value from JSON text with simdjson. The whole document is validated first (UTF-8, syntax,
// nothing but white space after the value, nesting at most 1024 deep), then the type reads what it
// needs. Object keys are compared after unescaping ("\u0064ate" is "date"); keys a type does not ask
// for are ignored, repeated or not. Integers are read exactly, also when written with a fraction or
// an exponent. Absent on any failure; no exception leaves decode. Safe to use from any thread: each
// thread parses with a parser of its own.
class JSONDecoder {
  public:
    DateDecodingStrategy dateDecodingStrategy = DateDecodingStrategy::deferredToDate;

    template <typename T>
    [[nodiscard]] std::optional<T> decode(std::string_view bytes) const {
        return decodeDescribing<T>(bytes, nullptr);
    }
    // The same, and when it is absent, `failure` describes the first fault (it is left alone
    // otherwise). Describing costs only when the decode fails: a second pass over the text then
    // finds where the fault is.
    template <typename T>
    [[nodiscard]] std::optional<T> decode(std::string_view bytes, DecodingFailure& failure) const {
        return decodeDescribing<T>(bytes, &failure);
    }

  private:
    template <typename T>
    std::optional<T> decodeDescribing(std::string_view bytes, DecodingFailure* failure) const {
        std::optional<T> result;
        auto body = [&](const Decoder& decoder) { result = decoder.decodeValue<T>(); };
        const bool ok = runErased(
            bytes, &body,
            [](void* context, const Decoder& decoder) { (*static_cast<decltype(body)*>(context))(decoder); },
            failure);
        if (!ok) return std::nullopt;
        return result;
    }

    // Parses, hands the root value to body, and answers whether the document was valid and nothing
    // failed while body read it; on a failure, describes it in *failure when that is given.
    bool runErased(std::string_view bytes, void* context, void (*body)(void*, const Decoder&),
                   DecodingFailure* failure) const;
};

}  // namespace foundation
