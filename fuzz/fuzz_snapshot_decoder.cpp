// Arbitrary bytes as widget.json: decoding never crashes, and whatever decodes survives a round trip
// through the writer with the same content (dates cut to whole seconds).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/ISO8601.h"
#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "VexlaShared/WidgetSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    foundation::JSONDecoder decoder;
    decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
    const auto snapshot = decoder.decode<vexla::WidgetSnapshot>(bytes);
    if (!snapshot) return 0;

    foundation::JSONEncoder encoder;
    encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
    const auto json = encoder.encode(*snapshot);
    if (!json) {
        // The one way to fail: a date that an offset moved out of the years the form can write.
        const bool representable =
            foundation::iso8601Representable(snapshot->date) &&
            (!snapshot->lastClean || foundation::iso8601Representable(*snapshot->lastClean));
        if (representable) __builtin_trap();
        return 0;
    }
    const auto again = decoder.decode<vexla::WidgetSnapshot>(*json);
    if (!again) __builtin_trap();
    // The reader takes whole seconds only, so nothing is lost on the way back.
    if (!(*again == *snapshot)) __builtin_trap();
    if (!again->hasSameContent(*snapshot)) __builtin_trap();
    (void)snapshot->grade().title();
    return 0;
}
