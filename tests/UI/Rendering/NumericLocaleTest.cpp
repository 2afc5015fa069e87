// Machine output under a decimal-comma numeric locale: the layout dump is the same JSON as in the
// C locale, a PDF keeps its link annotations, an SVG is the same but for Cairo's serial numbers.
// The locale is set for this thread only (uselocale), so the rest of the process keeps its own.

#include <gtest/gtest.h>
#include <simdjson.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <utility>

#include "Support/LayoutDemoScene.h"
#include "Support/LayoutTestSupport.h"
#include "Support/RenderTestSupport.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using sample::rectangle;
using testing_support::canvas;

bool writesDecimalComma(locale_t locale) {
    const locale_t previous = uselocale(locale);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
    uselocale(previous);
    return std::string(buffer) == "0,5";
}

std::optional<locale_t> numericLocale(const char* name) {
    const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return std::nullopt;
    if (writesDecimalComma(locale)) return locale;
    freelocale(locale);
    return std::nullopt;
}

// German numbers, installed or generated with localedef into a scratch folder (newlocale reads
// LOCPATH on every call, so setting it for the one call is enough).
std::optional<locale_t> decimalCommaLocale(const fs::path& scratch) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
        if (const std::optional<locale_t> found = numericLocale(name)) return found;
    }
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(scratch, error);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (scratch / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    const char* previous = std::getenv("LOCPATH");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("LOCPATH", scratch.c_str(), 1);
    std::optional<locale_t> found = numericLocale("de_DE.UTF-8");
    if (saved) {
        ::setenv("LOCPATH", saved->c_str(), 1);
    } else {
        ::unsetenv("LOCPATH");
    }
    return found;
}

class NumericLocaleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch_ = fs::path(::testing::TempDir()) / ("vexla-locale-" + std::to_string(::getpid()));
        comma_ = decimalCommaLocale(scratch_);
    }
    static void TearDownTestSuite() {
        if (comma_) freelocale(*comma_);
        comma_.reset();
        std::error_code error;
        fs::remove_all(scratch_, error);
    }
    void SetUp() override {
        if (!comma_) GTEST_SKIP() << "no decimal-comma locale, and localedef could not make one";
    }

    // `produce` run in the C locale and in the decimal-comma one.
    template <class Produce>
    static std::pair<std::string, std::string> inBoth(const Produce& produce) {
        const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        const locale_t previous = uselocale(c);
        std::string inC = produce();
        uselocale(*comma_);
        std::string inComma = produce();
        uselocale(previous);
        freelocale(c);
        return {std::move(inC), std::move(inComma)};
    }

    static inline fs::path scratch_;
    static inline std::optional<locale_t> comma_;
};

std::string collected(const std::function<bool(const ByteSink&)>& write) {
    std::string bytes;
    const bool ok = write([&](std::span<const unsigned char> chunk) {
        bytes.append(chunk.begin(), chunk.end());
        return true;
    });
    EXPECT_TRUE(ok);
    return bytes;
}

TEST_F(NumericLocaleTest, LayoutDumpIsTheSameJSON) {
    // Fractional frames and font sizes (the ring's label is 29.7 points).
    const AnyView content = demo::demoContent().padding(16);
    const auto [inC, inComma] = inBoth([&] { return testing::layOut(content, demo::mediumSize).dumpJSON(); });
    EXPECT_EQ(inComma, inC);
    EXPECT_NE(inC.find('.'), std::string::npos);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    EXPECT_EQ(parser.parse(inComma).get(root), simdjson::SUCCESS) << inComma;
}

TEST_F(NumericLocaleTest, PDFWithFractionalLinksRenders) {
    DisplayList list = canvas(364, 170);
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 364, 170}), RGBA{0, 0, 1, 1}});
    list.commands.emplace_back(LinkRegion{{300.25, 130.5, 50.125, 20}, "vexlamac://clean"});
    list.commands.emplace_back(LinkRegion{{-3.5, 2, 10, 5.75}, "vexlamac://open/health"});
    const auto [inC, inComma] =
        inBoth([&] { return collected([&](const ByteSink& sink) { return writePDF(list, {}, sink); }); });
    for (const std::string& pdf : {inC, inComma}) {
        ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
        EXPECT_NE(pdf.find("/URI (vexlamac://clean)"), std::string::npos);
        // Cairo rounds annotations out to whole points; PDF space has y up.
        EXPECT_NE(pdf.find("/Rect [ 300 19 351 40 ]"), std::string::npos);
        EXPECT_NE(pdf.find("/Rect [ -4 162 7 168 ]"), std::string::npos);
    }
}

// Cairo numbers its surfaces and patterns across the process; the numbers are not the output's.
std::string withoutIdentifiers(const std::string& svg) {
    static const std::regex identifier("(surface|image|pattern|clip|mask|linear|radial|glyph|source)[0-9-]+");
    return std::regex_replace(svg, identifier, "$1");
}

TEST_F(NumericLocaleTest, SVGIsTheSame) {
    const DisplayList list = sample::mediumScene();
    const auto [inC, inComma] =
        inBoth([&] { return collected([&](const ByteSink& sink) { return writeSVG(list, {}, sink); }); });
    EXPECT_EQ(withoutIdentifiers(inComma), withoutIdentifiers(inC));
}

}  // namespace
}  // namespace ui
