// Arbitrary 64-bit counts through the byte-count formatter in every style: never crashes, always a
// number and a unit, the sign kept.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Foundation/ByteCountFormatter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t raw = 0;
    std::memcpy(&raw, data, size < sizeof raw ? size : sizeof raw);
    std::int64_t count = 0;
    std::memcpy(&count, &raw, sizeof count);
    using Style = foundation::ByteCountFormatter::CountStyle;
    for (const Style style : {Style::file, Style::memory, Style::decimal, Style::binary}) {
        const std::string text = foundation::ByteCountFormatter::stringFromByteCount(count, style);
        if (text.empty() || text.size() > 40) __builtin_trap();
        if ((count < 0) != (text.front() == '-')) __builtin_trap();
        const auto space = text.rfind(' ');
        if (space == std::string::npos) __builtin_trap();
        const std::string unit = text.substr(space + 1);
        if (unit != "byte" && unit != "bytes" && unit != "KB" && unit != "MB" && unit != "GB" &&
            unit != "TB" && unit != "PB" && unit != "EB") {
            __builtin_trap();
        }
        for (std::size_t i = 0; i < space; ++i) {
            const char c = text[i];
            const bool allowed = (c >= '0' && c <= '9') || c == ',' || c == '.' || (i == 0 && c == '-');
            if (!allowed && text.substr(0, space) != "Zero") __builtin_trap();
        }
    }
    return 0;
}
