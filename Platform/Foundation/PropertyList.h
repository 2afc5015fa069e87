#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace foundation {

// One value of an XML property list, as the entitlements are written: dictionaries, arrays, booleans,
// strings and integers. Other property-list types (real, date, data) are not read.
class PropertyList {
  public:
    using Array = std::vector<PropertyList>;
    // Keys in document order; a document with a repeated key is rejected, so keys are unique.
    using Dictionary = std::vector<std::pair<std::string, PropertyList>>;
    using Storage = std::variant<bool, std::int64_t, std::string, Array, Dictionary>;

    explicit PropertyList(Storage value) : value_(std::move(value)) {}

    // Reads a whole XML property-list document (`<plist>` root holding one value). Strict: anything
    // malformed, unsupported or too deeply nested gives absent; the reader never throws or recurses
    // without bound.
    static std::optional<PropertyList> parse(std::string_view xml);

    const Storage& value() const { return value_; }

    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> integerValue() const;
    std::optional<std::string> stringValue() const;
    std::optional<Array> arrayValue() const;
    std::optional<Dictionary> dictionaryValue() const;
    // The value stored under `key` when this is a dictionary holding it.
    std::optional<PropertyList> valueForKey(std::string_view key) const;

    friend bool operator==(const PropertyList&, const PropertyList&) = default;

  private:
    Storage value_;
};

}  // namespace foundation
