#pragma once

#include <concepts>
#include <string_view>

namespace foundation {

// A key type for keyed containers: usually a type's enum of field names. Its text is found through
// an unqualified call `stringValue(key)`, so the function lives beside the enum (argument-dependent
// lookup) and the coders need not know the type.
template <typename Key>
concept CodingKey = requires(const Key& key) {
    { stringValue(key) } -> std::convertible_to<std::string_view>;
};

enum class DateEncodingStrategy {
    deferredToDate,         // a number: seconds since 2001-01-01T00:00:00Z (the platform's default)
    secondsSince1970,       // a number
    millisecondsSince1970,  // a number
    iso8601,                // a string, internet date-time to whole seconds ("2024-05-01T09:30:00Z")
};

enum class DateDecodingStrategy {
    deferredToDate,
    secondsSince1970,
    millisecondsSince1970,
    iso8601,  // parseISO8601: no fraction of a second
};

}  // namespace foundation
