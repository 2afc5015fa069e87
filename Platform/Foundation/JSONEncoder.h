#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Foundation/CodingKey.h"
#include "Foundation/Date.h"

namespace foundation {

class Encoder;

// A type that writes itself: `void encode(foundation::Encoder&) const`.
template <typename T>
concept Encodable = requires(const T& value, Encoder& encoder) {
    value.encode(encoder);
};

namespace detail {
struct EncodingState;  // the writer of the output and the settings, owned by JSONEncoder::encode
}

// The writer of one JSON value. A value is written either as a keyed container (an object) or as a
// single value. Failures are remembered rather than thrown: after the first failure every further
// write is ignored and JSONEncoder::encode produces nothing.
//
// Output is streamed: an object's members are written in the order they are encoded, so the caller's
// field order is the key order. An Encoder must outlive the containers taken from it, and a nested
// value is finished before its parent's next member is written (encode calls are synchronous).
class Encoder {
  public:
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() = default;

    template <CodingKey Key>
    class KeyedContainer;
    class SingleValueContainer;

    template <CodingKey Key>
    KeyedContainer<Key> container() {
        beginObject();
        return KeyedContainer<Key>(*this);
    }
    SingleValueContainer singleValueContainer();

    [[nodiscard]] bool failed() const;
    void fail();  // for types whose values cannot be written (nothing is then produced)

    // Writes one value of any supported type here (bool, integers, finite doubles, strings, Date,
    // Encodable types). Used by the containers; an Encodable value is handed this encoder.
    template <typename T>
    void encodeValue(const T& value);

  private:
    friend class JSONEncoder;
    explicit Encoder(detail::EncodingState& state) : state_(&state) {}

    void beginObject();
    void beginMember(std::string_view key);
    void beginSingleValue();
    void finish();  // closes an open object; an Encodable that wrote nothing becomes {}

    void writeNull();
    void writeBool(bool value);
    void writeInt64(std::int64_t value);
    void writeUInt64(std::uint64_t value);
    void writeDouble(double value);
    void writeString(std::string_view value);
    void writeDate(const Date& value);

    enum class Shape : std::uint8_t { empty, object, single };

    detail::EncodingState* state_;
    Shape shape_ = Shape::empty;
};

template <CodingKey Key>
class Encoder::KeyedContainer {
  public:
    template <typename T>
    void encode(const T& value, const Key& key) {
        encoder_->beginMember(stringValue(key));
        encoder_->encodeValue(value);
    }
    // Absent values are left out: no key is written (never null).
    template <typename T>
    void encodeIfPresent(const std::optional<T>& value, const Key& key) {
        if (value) encode(*value, key);
    }
    void encodeNil(const Key& key) {
        encoder_->beginMember(stringValue(key));
        encoder_->writeNull();
    }

  private:
    friend class Encoder;
    explicit KeyedContainer(Encoder& encoder) : encoder_(&encoder) {}
    Encoder* encoder_;
};

class Encoder::SingleValueContainer {
  public:
    template <typename T>
    void encode(const T& value) {
        encoder_->beginSingleValue();
        encoder_->encodeValue(value);
    }
    void encodeNil() {
        encoder_->beginSingleValue();
        encoder_->writeNull();
    }

  private:
    friend class Encoder;
    explicit SingleValueContainer(Encoder& encoder) : encoder_(&encoder) {}
    Encoder* encoder_;
};

template <typename T>
void Encoder::encodeValue(const T& value) {
    if (failed()) return;
    if constexpr (std::is_same_v<T, bool>) {
        writeBool(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        writeInt64(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        writeUInt64(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        writeDouble(static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        writeString(std::string_view(value));
    } else if constexpr (std::is_same_v<T, Date>) {
        writeDate(value);
    } else {
        static_assert(Encodable<T>, "the type cannot be encoded: give it encode(foundation::Encoder&) const");
        Encoder nested(*state_);
        value.encode(nested);
        nested.finish();
    }
}

// Writes a value as JSON text: compact (no spaces or line breaks), object keys in the order they were
// encoded, strings escaped as RFC 8259 requires (quote, backslash and control characters; everything
// else, including non-ASCII text and '/', as is). Absent on any failure: a string that is not valid
// UTF-8, a non-finite double, a date the strategy cannot express, or a type reporting failure.
class JSONEncoder {
  public:
    DateEncodingStrategy dateEncodingStrategy = DateEncodingStrategy::deferredToDate;

    template <typename T>
    [[nodiscard]] std::optional<std::string> encode(const T& value) const {
        return run([&](Encoder& encoder) { encoder.encodeValue(value); });
    }

  private:
    template <typename F>
    std::optional<std::string> run(const F& body) const {
        return runErased(
            &body, [](const void* context, Encoder& encoder) { (*static_cast<const F*>(context))(encoder); });
    }
    std::optional<std::string> runErased(const void* context, void (*body)(const void*, Encoder&)) const;
};

}  // namespace foundation
