#pragma once

#include <concepts>
#include <filesystem>
#include <optional>
#include <string_view>
#include <type_traits>

#include "Foundation/Date.h"
#include "Foundation/JSONDecoder.h"
#include "WidgetKit/TimelineEntry.h"

namespace widgetkit {

// An entry that shows one stored record or nothing: `{date, snapshot}` with `snapshot` an optional
// record that reads itself from JSON. The host can then build entries of its own, without asking
// the provider: from a record file (`render --snapshot FILE`) or without a record (`--empty`).
template <class E>
concept RecordEntry = TimelineEntry<E> && requires {
    typename std::remove_cvref_t<decltype(E::snapshot)>::value_type;
} && std::same_as<std::remove_cvref_t<decltype(E::snapshot)>,
                  std::optional<typename std::remove_cvref_t<decltype(E::snapshot)>::value_type>> &&
    foundation::Decodable<typename std::remove_cvref_t<decltype(E::snapshot)>::value_type> &&
    requires(foundation::Date date, std::remove_cvref_t<decltype(E::snapshot)> record) {
    E{date, record};
};

template <RecordEntry E>
using EntryRecord = typename std::remove_cvref_t<decltype(E::snapshot)>::value_type;

// A record the widget keeps in a file of its own under the user's real home: `R::realHome()` and
// `R::file(home)` name the file the widget reads, so that the host's `check` reads that one.
template <class R>
concept StoredRecord = requires(const std::filesystem::path& home) {
    { R::realHome() } -> std::convertible_to<std::filesystem::path>;
    { R::file(home) } -> std::convertible_to<std::filesystem::path>;
};

// The record in `json`, read as the widget reads its own file: ISO 8601 dates, the whole document
// valid. Absent when it is not such a record, with the first fault in `failure`.
template <RecordEntry E>
std::optional<E> recordEntry(std::string_view json, foundation::Date date,
                             foundation::DecodingFailure& failure) {
    foundation::JSONDecoder decoder;
    decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
    std::optional<EntryRecord<E>> record = decoder.decode<EntryRecord<E>>(json, failure);
    if (!record) {
        return std::nullopt;
    }
    return E{date, std::move(record)};
}

template <RecordEntry E>
E emptyRecordEntry(foundation::Date date) {
    return E{date, std::nullopt};
}

}  // namespace widgetkit
