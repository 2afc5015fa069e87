#include "Foundation/JSONEncoder.h"

#include <array>
#include <charconv>
#include <cmath>

#include "Foundation/ISO8601.h"
#include "Foundation/UTF8.h"

namespace foundation {

namespace detail {
struct EncodingState {
    std::string output;
    DateEncodingStrategy dateStrategy = DateEncodingStrategy::deferredToDate;
    bool failed = false;
};
}  // namespace detail

namespace {

// Seconds from 1970-01-01 to the platform's reference date, 2001-01-01T00:00:00Z.
constexpr double kReferenceDateSince1970 = 978'307'200.0;

void appendEscaped(std::string& output, std::string_view text) {
    static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    output += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                output += "\\\"";
                break;
            case '\\':
                output += "\\\\";
                break;
            case '\b':
                output += "\\b";
                break;
            case '\f':
                output += "\\f";
                break;
            case '\n':
                output += "\\n";
                break;
            case '\r':
                output += "\\r";
                break;
            case '\t':
                output += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    output += "\\u00";
                    output += kHex[byte >> 4];
                    output += kHex[byte & 0xF];
                } else {
                    output += c;
                }
        }
    }
    output += '"';
}

}  // namespace

Encoder::SingleValueContainer Encoder::singleValueContainer() {
    return SingleValueContainer(*this);
}

bool Encoder::failed() const {
    return state_->failed;
}

void Encoder::fail() {
    state_->failed = true;
}

DateEncodingStrategy Encoder::dateEncodingStrategy() const {
    return state_->dateStrategy;
}

void Encoder::beginObject() {
    if (failed() || shape_ == Shape::object) return;  // a second container() continues the same object
    if (shape_ == Shape::single) {
        fail();
        return;
    }
    shape_ = Shape::object;
    state_->output += '{';
}

void Encoder::beginMember(std::string_view key) {
    if (failed()) return;
    if (shape_ != Shape::object) {
        fail();
        return;
    }
    if (hasMembers_) state_->output += ',';
    hasMembers_ = true;
    writeString(key);
    if (!failed()) state_->output += ':';
}

void Encoder::beginSingleValue() {
    if (failed()) return;
    // One value only: a second single value, or one after a keyed container, cannot be written.
    if (shape_ != Shape::empty) {
        fail();
        return;
    }
    shape_ = Shape::single;
}

void Encoder::finish() {
    if (failed()) return;
    switch (shape_) {
        case Shape::object:
            state_->output += '}';
            break;
        case Shape::empty:
            state_->output += "{}";
            break;
        case Shape::single:
            break;
    }
}

void Encoder::writeNull() {
    if (!failed()) state_->output += "null";
}

void Encoder::writeBool(bool value) {
    if (!failed()) state_->output += value ? "true" : "false";
}

void Encoder::writeInt64(std::int64_t value) {
    if (failed()) return;
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    state_->output.append(buffer.data(), result.ptr);
}

void Encoder::writeUInt64(std::uint64_t value) {
    if (failed()) return;
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    state_->output.append(buffer.data(), result.ptr);
}

void Encoder::writeDouble(double value) {
    if (failed()) return;
    // JSON has no infinity or NaN.
    if (!std::isfinite(value)) {
        fail();
        return;
    }
    std::array<char, 32> buffer{};
    // The shortest text that reads back as the same double.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    state_->output.append(buffer.data(), result.ptr);
}

void Encoder::writeString(std::string_view value) {
    if (failed()) return;
    if (!isValidUTF8(value)) {
        fail();
        return;
    }
    appendEscaped(state_->output, value);
}

void Encoder::writeDate(const Date& value) {
    if (failed()) return;
    switch (state_->dateStrategy) {
        case DateEncodingStrategy::deferredToDate:
            writeDouble(value.timeIntervalSince1970() - kReferenceDateSince1970);
            break;
        case DateEncodingStrategy::secondsSince1970:
            writeDouble(value.timeIntervalSince1970());
            break;
        case DateEncodingStrategy::millisecondsSince1970:
            writeDouble(value.timeIntervalSince1970() * 1000.0);
            break;
        case DateEncodingStrategy::iso8601:
            if (!iso8601Representable(value)) {
                fail();
                return;
            }
            writeString(iso8601String(value));
            break;
    }
}

std::optional<std::string> JSONEncoder::runErased(const void* context,
                                                  void (*body)(const void*, Encoder&)) const {
    try {
        detail::EncodingState state;
        state.dateStrategy = dateEncodingStrategy;
        state.output.reserve(256);
        Encoder root(state);
        body(context, root);
        if (state.failed) return std::nullopt;
        return std::move(state.output);
    } catch (...) {
        // Only allocation can throw here; encoding reports it as a failure like any other.
        return std::nullopt;
    }
}

}  // namespace foundation
