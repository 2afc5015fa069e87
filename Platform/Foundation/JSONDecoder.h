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
    dataCorrupted,  // a value of the right type that does not fit (a date string, an enum's raw text)
};

namespace detail {
// The settings and the first failure of one decode, owned by JSONDecoder::decode. Defined here so
// that the checks every read makes are inlined.
struct DecodingState {
    DateDecodingStrategy dateStrategy = DateDecodingStrategy::deferredToDate;
    std::optional<DecodingError> error;
};
// A parsed JSON value, held opaquely so that callers need not see the parser's headers.
struct JSONValueHandle {
    alignas(8) std::array<std::byte, 16> storage;  // always written before it is read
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
};
}  // namespace detail

// The reader of one JSON value. Failures are remembered rather than thrown: the first one marks the
// whole decode failed, every later read answers absent at once, and JSONDecoder::decode then yields
// absent even if the type went on to build a value. So no partial record ever escapes.
class Decoder {
  public:
    template <CodingKey Key>
    class KeyedContainer;
    class SingleValueContainer;

    // Fails the decode (typeMismatch) when the value is not an object, or (dataCorrupted) when the
    // object names one key twice: a duplicate is ambiguous, so it is refused rather than resolved.
    template <CodingKey Key>
    [[nodiscard]] KeyedContainer<Key> container() const {
        return KeyedContainer<Key>(*this);
    }
    [[nodiscard]] SingleValueContainer singleValueContainer() const;

    [[nodiscard]] bool failed() const { return state_->error.has_value(); }
    void fail(DecodingError error) const {
        if (!state_->error) state_->error = error;  // the first failure is the one reported
    }
    [[nodiscard]] std::optional<DecodingError> error() const { return state_->error; }
    [[nodiscard]] DateDecodingStrategy dateDecodingStrategy() const { return state_->dateStrategy; }

    // Reads this value as T (bool, integers, double, std::string, Date, Decodable types); absent and
    // the decode failed when it is not one.
    template <typename T>
    [[nodiscard]] std::optional<T> decodeValue() const;

    [[nodiscard]] bool isNull() const;

  private:
    friend class JSONDecoder;
    Decoder(detail::DecodingState& state, detail::JSONValueHandle value) : state_(&state), value_(value) {}

    // The object when this value is one without duplicate keys; otherwise the decode fails. A small
    // object's members are gathered into members on the way.
    [[nodiscard]] std::optional<detail::JSONValueHandle> openObject(detail::ObjectMembers& members) const;
    // Sets value to the member's value (possibly null); false when the object has no such key.
    [[nodiscard]] static bool member(const detail::JSONValueHandle& object, std::string_view key,
                                     detail::MemberValue& value);

    [[nodiscard]] std::optional<bool> readBool() const;
    // An integer, also when written with a zero fraction or an exponent (92.0, 1e2); 92.5 and numbers
    // outside signed 64 bits are refused.
    [[nodiscard]] std::optional<std::int64_t> readInt64() const;
    [[nodiscard]] std::optional<std::uint64_t> readUInt64() const;
    [[nodiscard]] std::optional<double> readDouble() const;
    [[nodiscard]] std::optional<std::string> readString() const;
    [[nodiscard]] std::optional<Date> readDate() const;

    detail::DecodingState* state_;
    detail::JSONValueHandle value_;
};

template <CodingKey Key>
class Decoder::KeyedContainer {
  public:
    [[nodiscard]] bool contains(const Key& key) const {
        detail::MemberValue value;
        return find(stringValue(key), value);
    }

    // A required value: a missing key (keyNotFound) or null (valueNotFound) fails the decode.
    template <typename T>
    [[nodiscard]] std::optional<T> decode(const Key& key) const {
        if (decoder_.failed()) return std::nullopt;
        detail::MemberValue value;
        if (!find(stringValue(key), value)) {
            decoder_.fail(DecodingError::keyNotFound);
            return std::nullopt;
        }
        if (value.isNull) {
            decoder_.fail(DecodingError::valueNotFound);
            return std::nullopt;
        }
        return Decoder(*decoder_.state_, value.handle).template decodeValue<T>();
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
        detail::MemberValue value;
        if (!find(stringValue(key), value)) {
            decoder_.fail(DecodingError::keyNotFound);
            return false;
        }
        return value.isNull;
    }

  private:
    friend class Decoder;
    explicit KeyedContainer(const Decoder& decoder)
        : decoder_(decoder), object_(decoder.openObject(members_)) {}

    // Sets value to the member under name; false when there is none (or no object). Keys are unique
    // (openObject refuses duplicates), so the first match is the only one.
    [[nodiscard]] bool find(std::string_view name, detail::MemberValue& value) const {
        if (!object_) return false;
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

template <CodingKey Key>
using KeyedDecodingContainer = Decoder::KeyedContainer<Key>;
using SingleValueDecodingContainer = Decoder::SingleValueContainer;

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
                fail(DecodingError::typeMismatch);
                return std::nullopt;
            }
            return static_cast<T>(*wide);
        } else {
            const std::optional<std::uint64_t> wide = readUInt64();
            if (!wide) return std::nullopt;
            if (*wide > std::numeric_limits<T>::max()) {
                fail(DecodingError::typeMismatch);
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
// for are ignored. Absent on any failure; no exception leaves decode. Safe to use from any thread:
// each thread parses with a parser of its own.
class JSONDecoder {
  public:
    DateDecodingStrategy dateDecodingStrategy = DateDecodingStrategy::deferredToDate;

    template <typename T>
    [[nodiscard]] std::optional<T> decode(std::string_view bytes) const {
        std::optional<T> result;
        auto body = [&](const Decoder& decoder) { result = decoder.decodeValue<T>(); };
        const bool ok = runErased(bytes, &body, [](void* context, const Decoder& decoder) {
            (*static_cast<decltype(body)*>(context))(decoder);
        });
        if (!ok) return std::nullopt;
        return result;
    }

  private:
    // Parses, hands the root value to body, and answers whether the document was valid and nothing
    // failed while body read it.
    bool runErased(std::string_view bytes, void* context, void (*body)(void*, const Decoder&)) const;
};

}  // namespace foundation
