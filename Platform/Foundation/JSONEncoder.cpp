#include "Foundation/JSONEncoder.h"

#include "Foundation/ISO8601.h"
#include "Foundation/JSONWriter.h"

namespace foundation {

namespace detail {
struct EncodingState {
    JSONWriter writer;
    DateEncodingStrategy dateStrategy = DateEncodingStrategy::deferredToDate;
};
}  // namespace detail

Encoder::SingleValueContainer Encoder::singleValueContainer() {
    return SingleValueContainer(*this);
}

bool Encoder::failed() const {
    return state_->writer.failed();
}

void Encoder::fail() {
    state_->writer.fail();
}

void Encoder::beginObject() {
    if (failed() || shape_ == Shape::object) return;  // a second container() continues the same object
    if (shape_ == Shape::single) {
        fail();
        return;
    }
    shape_ = Shape::object;
    state_->writer.beginObject();
}

void Encoder::beginMember(std::string_view key) {
    if (failed()) return;
    if (shape_ != Shape::object) {
        fail();
        return;
    }
    state_->writer.key(key);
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
            state_->writer.endObject();
            break;
        case Shape::empty:
            state_->writer.beginObject();
            state_->writer.endObject();
            break;
        case Shape::single:
            break;
    }
}

void Encoder::writeNull() {
    state_->writer.null();
}

void Encoder::writeBool(bool value) {
    state_->writer.boolean(value);
}

void Encoder::writeInt64(std::int64_t value) {
    state_->writer.integer(value);
}

void Encoder::writeUInt64(std::uint64_t value) {
    state_->writer.integer(value);
}

void Encoder::writeDouble(double value) {
    // The shortest text that reads back as the same double; JSON has no infinity or NaN, so the
    // writer fails on those.
    state_->writer.number(value);
}

void Encoder::writeString(std::string_view value) {
    state_->writer.string(value);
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
        state.writer.reserve(256);
        Encoder root(state);
        body(context, root);
        return std::move(state.writer).finish();
    } catch (...) {
        // Only allocation can throw here; encoding reports it as a failure like any other.
        return std::nullopt;
    }
}

}  // namespace foundation
