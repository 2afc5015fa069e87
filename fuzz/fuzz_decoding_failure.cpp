// Arbitrary bytes as widget.json, decoded with a description of the failure: the same answer as the
// plain decode, a description that points into the document, and a text scan that refuses exactly
// what the parser refuses. Whatever decodes can be written again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <simdjson.h>

#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "Foundation/JSONText.h"
#include "VexlaShared/WidgetSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const bool parsed = parser.parse(bytes.data(), bytes.size(), true).get(root) == simdjson::SUCCESS;
    const auto fault = foundation::json_text::firstFault(bytes);
    if (parsed == fault.has_value()) __builtin_trap();
    if (fault && fault->offset > size) __builtin_trap();

    foundation::JSONDecoder decoder;
    decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
    const auto plain = decoder.decode<vexla::WidgetSnapshot>(bytes);
    foundation::DecodingFailure failure;
    const auto described = decoder.decode<vexla::WidgetSnapshot>(bytes, failure);
    if (plain.has_value() != described.has_value()) __builtin_trap();
    if (!described) {
        if (failure.expected.empty()) __builtin_trap();
        if (!failure.byteOffset || *failure.byteOffset > size) __builtin_trap();
        if (failure.description().empty()) __builtin_trap();
        return 0;
    }
    if (!(*plain == *described)) __builtin_trap();

    foundation::JSONEncoder encoder;
    encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
    if (!encoder.encode(*described)) __builtin_trap();  // a date read is one that can be written
    return 0;
}
