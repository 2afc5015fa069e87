#include "Foundation/ByteCountFormatter.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

using foundation::ByteCountFormatter;

TEST(ByteCountFormatter, FileStyle) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {-1, "-1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {-999, "-999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},  // half to even
        {2500, "2 KB"},  // half to even
        {3500, "4 KB"},
        {2501, "3 KB"},
        {999'499, "999 KB"},
        {999'999, "1,000 KB"},  // the unit is chosen before rounding
        {1'000'000, "1 MB"},
        {1'250'000, "1.2 MB"},  // half to even
        {1'350'000, "1.4 MB"},  // half to even
        {1'250'001, "1.3 MB"},
        {999'950'000, "1,000 MB"},
        {1'000'000'000, "1 GB"},
        {1'234'500'000, "1.23 GB"},  // the exact value decides: 123.45 hundredths
        {1'235'500'000, "1.24 GB"},
        {1'234'500'001, "1.23 GB"},
        {1'234'600'000, "1.23 GB"},
        {1'234'999'999, "1.23 GB"},
        {1'235'000'000, "1.24 GB"},  // 123.5 hundredths: to even
        {1'225'000'000, "1.22 GB"},  // 122.5 hundredths: to even
        {4'200'000'000, "4.2 GB"},
        {-4'200'000'000, "-4.2 GB"},
        {128'000'000'000, "128 GB"},
        {494'000'000'000, "494 GB"},
        {999'995'000'000, "1,000 GB"},
        {1'000'000'000'000, "1 TB"},
        {1'500'000'000'000'000, "1.5 PB"},
        {1'000'000'000'000'000'000, "1 EB"},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
        {std::numeric_limits<std::int64_t>::min(), "-9.22 EB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteCountFormatter::stringFromByteCount(c.count, ByteCountFormatter::CountStyle::file),
                  c.text)
            << c.count;
    }
    EXPECT_EQ(ByteCountFormatter::stringFromByteCount(4'200'000'000, ByteCountFormatter::CountStyle::decimal),
              "4.2 GB");
}

TEST(ByteCountFormatter, BinaryStylesCount1024ToTheKilo) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {1023, "1,023 bytes"}, {1024, "1 KB"},        {1536, "2 KB"},
        {1'048'576, "1 MB"},   {1'572'864, "1.5 MB"}, {1'073'741'824, "1 GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ByteCountFormatter::stringFromByteCount(c.count, ByteCountFormatter::CountStyle::memory),
                  c.text);
        EXPECT_EQ(ByteCountFormatter::stringFromByteCount(c.count, ByteCountFormatter::CountStyle::binary),
                  c.text);
    }
}

}  // namespace
