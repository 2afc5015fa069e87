// The host under a decimal-comma locale: every JSON output still parses, every format renders, and
// what is written for machines is byte for byte what the C locale gives. The locale is compiled into
// a temporary folder (LOCPATH), so no system locale needs to be installed.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

const std::string kBinary = VEXLA_WIDGET_BINARY;

// Junk to clean, so the medium widget carries the "Clean" link (a PDF link annotation). The sizes are
// whole gigabytes below a thousand, so they read the same with a decimal comma as without.
constexpr const char* kSnapshotJSON =
    R"({"date":"2026-03-02T09:41:00Z","healthScore":83,"issueCount":3,"safeJunk":45000000000,)"
    R"("diskTotal":994000000000,"diskFree":83000000000})";

using host_process::fileContents;

class HostUnderDecimalCommaLocale : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        locales = new TemporaryFolder("vexla-locale");
        hardening::ProgramOptions options;
        options.timeout = std::chrono::milliseconds(60000);
        const hardening::ChildResult made = hardening::runProgram(
            {"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", (locales->path() / "de_DE.UTF-8").string()},
            options);
        localeMade = made.exitedWith(0) || made.exitedWith(1);  // 1: made, with warnings
        if (localeMade) {
            // The locale must really write a decimal comma, or the test proves nothing.
            options.environment = {"LOCPATH=" + locales->path().string(), "LC_ALL=de_DE.UTF-8"};
            const hardening::ChildResult point =
                hardening::runProgram({"/usr/bin/locale", "-k", "decimal_point"}, options);
            localeMade = point.out.find("decimal_point=\",\"") != std::string::npos;
        }
    }
    static void TearDownTestSuite() {
        delete locales;
        locales = nullptr;
    }
    void SetUp() override {
        if (!localeMade) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here (no locale sources)";
        snapshot = folder.path() / "widget.json";
        std::ofstream(snapshot, std::ios::binary) << kSnapshotJSON;
    }

    static hardening::ChildResult host(const std::vector<std::string>& arguments, bool german,
                                       const std::vector<std::string>& environment = {}) {
        std::vector<std::string> argv{kBinary};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        hardening::ProgramOptions options;
        options.timeout = std::chrono::milliseconds(30000);
        options.environment = host_process::hostEnvironment();
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        if (german) {
            options.environment.push_back("LOCPATH=" + locales->path().string());
            options.environment.push_back("LC_ALL=de_DE.UTF-8");
        }
        return hardening::runProgram(argv, options);
    }

    static bool parses(const std::string& json) {
        simdjson::dom::parser parser;
        simdjson::dom::element element;
        return parser.parse(json).get(element) == simdjson::SUCCESS;
    }

    static inline TemporaryFolder* locales = nullptr;
    static inline bool localeMade = false;
    TemporaryFolder folder{"vexla-locale-test"};
    fs::path snapshot;
};

TEST_F(HostUnderDecimalCommaLocale, EveryJSONOutputParses) {
    const std::vector<std::vector<std::string>> commands{
        {"describe"},
        {"placeholder"},
        {"snapshot", "--preview"},
        {"timeline", "--family", "medium"},
        {"render", "--family", "small", "--snapshot", snapshot.string(), "--out",
         (folder.path() / "s.png").string(), "--layout", "-"},
        {"render", "--family", "medium", "--snapshot", snapshot.string(), "--out",
         (folder.path() / "m.png").string(), "--layout", "-"},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const hardening::ChildResult result = host(arguments, true);
        ASSERT_TRUE(result.exitedWith(0)) << result.err;
        EXPECT_TRUE(parses(result.out)) << result.out;
    }
}

TEST_F(HostUnderDecimalCommaLocale, EveryFormatRendersAsInTheCLocale) {
    // What a German reader is meant to see differently (the widget's translations, a decimal comma
    // in sizes) is kept out: messages in English, sizes in whole units. What is left to differ is
    // what is written for machines.
    for (const std::string name : {"medium.png", "medium.svg", "medium.pdf"}) {
        SCOPED_TRACE(name);
        std::string written[2];
        for (const bool german : {false, true}) {
            const fs::path out = folder.path() / ((german ? "de-" : "c-") + name);
            const fs::path layout = folder.path() / ((german ? "de-" : "c-") + name + ".json");
            const hardening::ChildResult result =
                host({"render", "--family", "medium", "--snapshot", snapshot.string(), "--out", out.string(),
                      "--layout", layout.string()},
                     german, {"LANGUAGE=en"});
            ASSERT_TRUE(result.exitedWith(0)) << result.err;
            written[german ? 1 : 0] = fileContents(layout);
            if (!name.ends_with(".pdf")) {
                // A PDF carries its creation time; the others must be identical.
                written[german ? 1 : 0] += fileContents(out);
            } else {
                EXPECT_NE(fileContents(out).find("vexlamac://clean"), std::string::npos);
            }
        }
        EXPECT_EQ(written[0], written[1]);
    }
}

TEST_F(HostUnderDecimalCommaLocale, NumbersInMessagesKeepTheirDecimalPoint) {
    const hardening::ChildResult result =
        host({"click", "--family", "medium", "--empty", "--at", "400.5,10"}, true);
    EXPECT_TRUE(result.exitedWith(2)) << result.err;
    EXPECT_NE(result.err.find("outside the 364 × 170 pt widget"), std::string::npos) << result.err;
}

}  // namespace
