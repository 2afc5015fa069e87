#include "Foundation/ByteCountFormatter.h"

#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"

namespace {

using foundation::ByteCountFormatter;
using Symbols = ByteCountFormatter::NumberSymbols;

// In the conventions the keys are written in, whatever the environment of the test says.
std::string english(std::int64_t count, ByteCountFormatter::CountStyle style) {
    return ByteCountFormatter::stringFromByteCount(count, style, Symbols::english());
}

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
        EXPECT_EQ(english(c.count, ByteCountFormatter::CountStyle::file), c.text) << c.count;
    }
    EXPECT_EQ(english(4'200'000'000, ByteCountFormatter::CountStyle::decimal), "4.2 GB");
}

TEST(ByteCountFormatter, GroupsWholePartsOfEveryLengthInEveryUnit) {
    // One, two, three and four digits before the point (the unit changes before a fifth). Two digits
    // once came out as "8,3".
    struct Case {
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {5, "5 bytes"},
        {45, "45 bytes"},
        {450, "450 bytes"},
        {5'000, "5 KB"},
        {45'000, "45 KB"},
        {450'000, "450 KB"},
        {999'999, "1,000 KB"},
        {8'300'000, "8.3 MB"},
        {83'100'000, "83.1 MB"},
        {831'000'000, "831 MB"},
        {999'950'000, "1,000 MB"},
        {8'310'000'000, "8.31 GB"},
        {45'000'000'000, "45 GB"},
        {83'140'000'000, "83.14 GB"},
        {831'400'000'000, "831.4 GB"},
        {999'995'000'000, "1,000 GB"},
        {-83'140'000'000, "-83.14 GB"},
        {2'000'000'000'000, "2 TB"},
        {23'450'000'000'000, "23.45 TB"},
        {234'000'000'000'000, "234 TB"},
        {999'995'000'000'000, "1,000 TB"},
        {2'340'000'000'000'000, "2.34 PB"},
        {23'000'000'000'000'000, "23 PB"},
        {234'560'000'000'000'000, "234.56 PB"},
        {999'995'000'000'000'000, "1,000 PB"},
        {9'000'000'000'000'000'000, "9 EB"},  // the largest count has one digit in EB
    };
    for (const Case& c : cases) {
        EXPECT_EQ(english(c.count, ByteCountFormatter::CountStyle::file), c.text) << c.count;
    }
}

TEST(ByteCountFormatter, BinaryStylesCount1024ToTheKilo) {
    struct Case {
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {1023, "1,023 bytes"},
        {1000, "1,000 bytes"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {46'080, "45 KB"},
        {1'048'575, "1,024 KB"},
        {1'048'576, "1 MB"},
        {1'572'864, "1.5 MB"},
        {47'185'920, "45 MB"},
        {1'073'741'823, "1,024 MB"},
        {1'073'741'824, "1 GB"},
        {48'318'382'080, "45 GB"},
        {1'099'511'627'775, "1,024 GB"},
        {49'478'023'249'920, "45 TB"},
        {1'125'899'906'842'623, "1,024 TB"},
        {50'665'495'807'918'080, "45 PB"},
        {1'152'921'504'606'846'975, "1,024 PB"},
        {std::numeric_limits<std::int64_t>::max(), "8 EB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(english(c.count, ByteCountFormatter::CountStyle::memory), c.text) << c.count;
        EXPECT_EQ(english(c.count, ByteCountFormatter::CountStyle::binary), c.text) << c.count;
    }
}

// German and French numbers, compiled with localedef into a scratch folder named by LOCPATH, so no
// system locale needs to be installed; newlocale reads LOCPATH on every call.
class ByteCountFormatterLocales : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = new TemporaryFolder("byte-count-locales");
        made = true;
        for (const char* name : {"de_DE", "fr_FR"}) {
            hardening::ProgramOptions options;
            options.timeout = std::chrono::milliseconds(60000);
            const hardening::ChildResult result =
                hardening::runProgram({"/usr/bin/localedef", "-i", name, "-f", "UTF-8",
                                       (folder->path() / (std::string(name) + ".UTF-8")).string()},
                                      options);
            made = made && (result.exitedWith(0) || result.exitedWith(1));  // 1: made, with warnings
        }
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        if (!made) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 and fr_FR.UTF-8 here";
    }

    static std::optional<Symbols> generated(const std::string& name) {
        ::setenv("LOCPATH", folder->path().c_str(), 1);
        std::optional<Symbols> symbols = Symbols::ofLocale(name);
        ::unsetenv("LOCPATH");
        return symbols;
    }

    static inline TemporaryFolder* folder = nullptr;
    static inline bool made = false;
};

TEST_F(ByteCountFormatterLocales, SeparatorsFollowTheNumericLocale) {
    const std::optional<Symbols> german = generated("de_DE.UTF-8");
    const std::optional<Symbols> french = generated("fr_FR.UTF-8");
    ASSERT_TRUE(german && french);
    // glibc's French groups digits with a narrow no-break space.
    EXPECT_EQ(french->groupingSeparator, "\u202f");
    struct Case {
        std::int64_t count;
        ByteCountFormatter::CountStyle style;
        const char* c;
        const char* german;
        const char* french;
    };
    using Style = ByteCountFormatter::CountStyle;
    const Case cases[] = {
        {312'400'000'000, Style::file, "312.4 GB", "312,4 GB", "312,4 GB"},
        {994'662'584'320, Style::file, "994.66 GB", "994,66 GB", "994,66 GB"},
        {6'380'000'000, Style::file, "6.38 GB", "6,38 GB", "6,38 GB"},
        {45'000'000'000, Style::file, "45 GB", "45 GB", "45 GB"},
        {1'250'000, Style::file, "1.2 MB", "1,2 MB", "1,2 MB"},
        {999'999, Style::file, "1,000 KB", "1.000 KB", "1\u202f000 KB"},
        {999'950'000, Style::file, "1,000 MB", "1.000 MB", "1\u202f000 MB"},
        {-4'200'000'000, Style::file, "-4.2 GB", "-4,2 GB", "-4,2 GB"},
        {std::numeric_limits<std::int64_t>::max(), Style::file, "9.22 EB", "9,22 EB", "9,22 EB"},
        {1023, Style::binary, "1,023 bytes", "1.023 bytes", "1\u202f023 bytes"},
        {1'572'864, Style::memory, "1.5 MB", "1,5 MB", "1,5 MB"},
        {999, Style::file, "999 bytes", "999 bytes", "999 bytes"},
        {0, Style::file, "Zero KB", "Zero KB", "Zero KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(ByteCountFormatter::stringFromByteCount(c.count, c.style, Symbols::english()), c.c);
        EXPECT_EQ(ByteCountFormatter::stringFromByteCount(c.count, c.style, *german), c.german);
        EXPECT_EQ(ByteCountFormatter::stringFromByteCount(c.count, c.style, *french), c.french);
    }
}

TEST_F(ByteCountFormatterLocales, LocalesWithoutConventionsOfTheirOwnWriteEnglish) {
    // C and POSIX define no thousands separator; the keys' English fills in.
    for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
        EXPECT_EQ(Symbols::ofLocale(name), Symbols::english()) << name;
    }
    for (const std::string& unknown :
         {std::string("xx_YY.UTF-8"), std::string("de_DE\0.UTF-8", 12), std::string("../../etc/passwd")}) {
        EXPECT_EQ(generated(unknown), std::nullopt) << unknown;
    }
}

TEST_F(ByteCountFormatterLocales, TheProcessNumericLocaleIsNotConsulted) {
    // The host runs with a C numeric locale and a user's German one in the environment, or the other
    // way round: only the environment, read at start-up, counts.
    const std::string before =
        ByteCountFormatter::stringFromByteCount(312'400'000'000, ByteCountFormatter::CountStyle::file);
    ::setenv("LOCPATH", folder->path().c_str(), 1);
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    const std::string during =
        ByteCountFormatter::stringFromByteCount(312'400'000'000, ByteCountFormatter::CountStyle::file);
    std::setlocale(LC_NUMERIC, previous.c_str());
    ::unsetenv("LOCPATH");
    EXPECT_EQ(during, before);
}

}  // namespace
