#pragma once

#include <cstdint>
#include <string>

namespace foundation {

// English byte counts as the platform's formatter writes them: "Zero KB", "1 byte", "999 bytes",
// "1 KB", "1.2 MB", "4.2 GB", "128 GB".
//
// 1. The unit comes from the raw count, before any rounding, and stays: bytes below one kilo, then
//    KB, MB, GB, TB, PB, EB (so 999,999 bytes is "1,000 KB", never "1 MB").
// 2. At most 0 fraction digits for bytes and KB, 1 for MB, 2 for GB and above; trailing zeros dropped.
// 3. Rounding is half to even on the exact decimal value (integer arithmetic, no doubles).
// 4. Thousands are grouped with a comma; negative counts carry a minus sign.
// file and decimal count 1000 bytes to the kilo; memory and binary count 1024 (still written "KB").
class ByteCountFormatter {
  public:
    enum class CountStyle { file = 0, memory = 1, decimal = 2, binary = 3 };

    static std::string stringFromByteCount(std::int64_t byteCount, CountStyle countStyle);
};

}  // namespace foundation
