#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Date.h"
#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "Support/TemporaryHome.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace snapshot_test {

using vexla::testing::TemporaryHome;

inline std::optional<std::string> encode(const vexla::WidgetSnapshot& snapshot) {
    foundation::JSONEncoder encoder;
    encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
    return encoder.encode(snapshot);
}

inline std::optional<vexla::WidgetSnapshot> decode(std::string_view json) {
    foundation::JSONDecoder decoder;
    decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
    return decoder.decode<vexla::WidgetSnapshot>(json);
}

// 2024-05-01T09:30:00Z
inline const foundation::Date kMay1 = foundation::Date::fromSecondsAndNanoseconds(1714555800, 0);

inline vexla::WidgetSnapshot sampleSnapshot() {
    return vexla::WidgetSnapshot(kMay1, 92, 1, 4'200'000'000, 494'000'000'000, 128'000'000'000, std::nullopt);
}

}  // namespace snapshot_test
