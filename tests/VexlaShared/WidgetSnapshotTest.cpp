/*
 * Pins down the JSON form of a snapshot and its value semantics, in memory apart from one fixture
 * file. Most JSON cases start from the fixture text or from fragments equal to its parts, change
 * one detail and pass the result to decode, which must give either the complete snapshot or
 * nothing. Error texts are checked with their byte offsets, so those expectations depend on the
 * fixture's exact bytes. The remaining tests cover comparison with and without the date, key
 * lookup, the shared placeholder and the absence of range checks.
 */
#include "VexlaShared/WidgetSnapshot.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/ISO8601.h"
#include "Support/SnapshotTestSupport.h"

namespace {

using foundation::Date;
using snapshot_test::decode;
using snapshot_test::encode;
using snapshot_test::kMay1;
using snapshot_test::sampleSnapshot;
using vexla::WidgetSnapshot;

// Reads the bytes unchanged; stream iterators of this kind skip no white space. A file that cannot
// be opened gives an empty string, which then shows up as a failed comparison in the caller. The
// fixture must not end in a newline, because the encoder's output is compared with it byte for
// byte.
std::string readFixture(const char* name) {
    std::ifstream file(std::string(VEXLA_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(WidgetSnapshot, WritesTheFileFormInFieldOrder) {
    EXPECT_EQ(encode(sampleSnapshot()), readFixture("placeholder-widget.json"));

    WidgetSnapshot full = sampleSnapshot();
    full.date = Date::fromSecondsAndNanoseconds(1714555800, 999'000'000);  // the fraction is dropped
    full.safeJunk = 0;
    // Half a second before 1970 is written as 23:59:59 of the previous day: the cut goes down to
    // the earlier second, not towards zero.
    full.lastClean = Date::fromTimeIntervalSince1970(-0.5);
    full.healthScore = -5;
    EXPECT_EQ(encode(full),
              R"({"date":"2024-05-01T09:30:00Z","healthScore":-5,"issueCount":1,"safeJunk":0,)"
              R"("diskTotal":494000000000,"diskFree":128000000000,"lastClean":"1969-12-31T23:59:59Z"})");

    WidgetSnapshot bare = sampleSnapshot();
    // An absent optional leaves its key out altogether instead of writing null, while the zero
    // above is written as a value.
    bare.safeJunk.reset();
    EXPECT_EQ(encode(bare),
              R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":1,"diskTotal":494000000000,)"
              R"("diskFree":128000000000})");

    WidgetSnapshot farFuture = sampleSnapshot();
    farFuture.lastClean = Date::fromSecondsAndNanoseconds(std::numeric_limits<std::int64_t>::max(), 0);
    EXPECT_FALSE(encode(farFuture));  // a date outside RFC 3339 fails the whole write
}

TEST(WidgetSnapshot, ReadsGoodForms) {
    // The head ends with a comma and the disk part has none, so a case can put optional keys
    // between them or after them. Taking head.substr(1) drops the opening brace, which lets a case
    // put keys before the date.
    const std::string head = R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":1,)";
    const std::string disks = R"("diskTotal":494000000000,"diskFree":128000000000)";
    struct Case {
        std::string json;
        std::optional<std::int64_t> safeJunk;
        std::optional<Date> lastClean;
    };
    const Case cases[] = {
        {readFixture("placeholder-widget.json"), 4'200'000'000, std::nullopt},
        {head + disks + "}", std::nullopt, std::nullopt},
        {head + R"("safeJunk":null,)" + disks + R"(,"lastClean":null})", std::nullopt, std::nullopt},
        {head + R"("safeJunk":0,)" + disks + "}", 0, std::nullopt},
        {head + disks + R"(,"lastClean":"2024-04-30T22:00:00+02:00"})", std::nullopt,
         Date::fromSecondsAndNanoseconds(1714507200, 0)},
        {head + disks + R"(,"grade":"poor","extra":[1,{"x":null}],"DiskFree":"no"})", std::nullopt,
         std::nullopt},
        {R"({"diskFree":128000000000,"diskTotal":494000000000,"issueCount":1,"healthScore":92,)"
         R"("\u0064ate":"2024-05-01T09:30:00Z"})",
         std::nullopt, std::nullopt},
        {R"({"date":"2024-05-01T09:30:00Z","healthScore":92.0,"issueCount":1e0,"diskTotal":4.94e11,)"
         R"("diskFree":128000000000})",
         std::nullopt, std::nullopt},
        {head + R"("safeJunk":4.2e9,)" + disks + R"(,"lastClean":"9999-12-31T23:59:59+00:00"})",
         4'200'000'000, Date::fromSecondsAndNanoseconds(253'402'300'799, 0)},
        // Keys the record does not know are ignored, also when repeated, in small and large objects.
        {R"({"x":1,"x":2,)" + head.substr(1) + disks + "}", std::nullopt, std::nullopt},
        {head + R"("x":1,"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"x":[2],)" + disks + "}",
         std::nullopt, std::nullopt},
        {head + R"("x":1,"a":0,"b":0,"c":0,"d":0,"e":0,"f":0,"g":0,"h":0,"i":0,"j":0,"k":0,"x":{},)" + disks +
             "}",
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto snapshot = decode(c.json);
        ASSERT_TRUE(snapshot) << c.json;
        EXPECT_EQ(*snapshot,
                  WidgetSnapshot(kMay1, 92, 1, c.safeJunk, 494'000'000'000, 128'000'000'000, c.lastClean))
            << c.json;
    }
    // An integer with a fraction or an exponent is read from its digits, not through a double.
    const auto exact = decode(head + R"("diskTotal":9007199254740993.0,"diskFree":9.223372036854775807e18})");
    ASSERT_TRUE(exact);
    // This is 2^53 + 1, which a double cannot hold; going through one would give ...992. The value
    // below would likewise round up to 2^63 and no longer fit.
    EXPECT_EQ(exact->diskTotal, 9'007'199'254'740'993);
    EXPECT_EQ(exact->diskFree, std::numeric_limits<std::int64_t>::max());
}

TEST(WidgetSnapshot, RefusesEachWayOfBeingBadAsAWhole) {
    const std::string good = readFixture("placeholder-widget.json");
    const auto without = [&good](const std::string& key) {
        // Removes one member, with its comma, from the fixture.
        const std::size_t start = good.find("\"" + key + "\"");
        std::size_t end = good.find_first_of(",}", start);
        std::string text = good;
        // The member ends at the next comma or brace, which works because no fixture value
        // contains either. A member followed by a comma goes together with that comma. The last
        // one, diskFree, takes the comma before it instead: its key starts at 110 and the brace is
        // at 133, so 24 bytes from 109 are erased and the brace stays.
        if (good[end] == ',') {
            text.erase(start, end + 1 - start);
        } else {
            text.erase(start - 1, end - start + 1);
        }
        return text;
    };
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        // Only the first occurrence changes. If the text is not in the fixture, find gives npos
        // and replace throws, so a changed fixture cannot silently turn a case into the unmodified
        // good record.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string json;
        const char* why;
    };
    // Some cases sit just past a limit. 23:59:59 at -00:01 is 00:00:59 UTC in year 10000, and
    // midnight of year 0 at +00:01 falls in the year before. 1.00000000000000001e11 is
    // 100000000000.000001, whose fraction vanishes in a double. The fixture has 6 members, so
    // adding a to c plus the repeated key makes 10, and a to j plus the repeated key makes 17.
    // Byte C3 opens a two-byte UTF-8 sequence that 28 cannot complete.
    std::vector<Case> cases = {
        {"", "empty"},
        {"{}", "empty object"},
        {"[" + good + "]", "top level an array"},
        {"null", "top level null"},
        {good + "x", "text after the object"},
        {good + good, "two objects"},
        {good.substr(0, good.size() - 1), "cut short"},
        {replaced("\"healthScore\":92", "\"healthScore\":\"92\""), "number as a string"},
        {replaced("\"healthScore\":92", "\"healthScore\":92.5"), "score with a fraction"},
        {replaced("\"diskTotal\":494000000000", "\"diskTotal\":9223372036854775808"), "above signed 64 bits"},
        {replaced("\"diskFree\":128000000000", "\"diskFree\":-9223372036854775809"), "below signed 64 bits"},
        {replaced("\"safeJunk\":4200000000", "\"safeJunk\":\"4.2 GB\""), "optional of the wrong type"},
        {replaced("\"safeJunk\":4200000000", "\"safeJunk\":true"), "optional as a boolean"},
        {replaced("2024-05-01T09:30:00Z", "2024-05-01T09:30:00"), "date without zone"},
        {replaced("2024-05-01T09:30:00Z", "2024-02-30T09:30:00Z"), "30 February"},
        {replaced("2024-05-01T09:30:00Z", "2024-05-01T09:30:00.5Z"), "date with a fraction"},
        {replaced("\"date\":\"2024-05-01T09:30:00Z\"", "\"date\":1714555800"), "date as a number"},
        {replaced("}", ",\"lastClean\":\"yesterday\"}"), "lastClean not a date"},
        {replaced("}", ",\"lastClean\":0}"), "lastClean a number"},
        {replaced("\"issueCount\":1", "\"issueCount\":1,\"issueCount\":2"), "duplicate key"},
        {replaced("\"healthScore\":92", "\"healthScore\":92,\"healthScore\":92"),
         "duplicate key, same value"},
        {replaced("}", ",\"healthScore\":92}"), "duplicate key far from the first"},
        {replaced("}", ",\"a\":0,\"b\":0,\"c\":0,\"healthScore\":92}"), "duplicate key, 10 members"},
        {replaced("}",
                  ",\"a\":0,\"b\":0,\"c\":0,\"d\":0,\"e\":0,\"f\":0,\"g\":0,\"h\":0,\"i\":0,\"j\":0,"
                  "\"healthScore\":1}"),
         "duplicate key, 17 members"},
        {replaced("\"safeJunk\":4200000000", "\"safeJunk\":null,\"safeJunk\":1"), "optional key twice"},
        {replaced("2024-05-01T09:30:00Z", "9999-12-31T23:59:59-00:01"), "date after 9999 in UTC"},
        {replaced("}", ",\"lastClean\":\"0000-01-01T00:00:00+00:01\"}"), "lastClean before 0000 in UTC"},
        {replaced("\"diskTotal\":494000000000", "\"diskTotal\":9223372036854775808.0"),
         "above signed 64 bits with a fraction"},
        {replaced("\"diskFree\":128000000000", "\"diskFree\":1.00000000000000001e11"),
         "a fraction a double loses"},
        {replaced("}", ",\"note\":\"\xC3\x28\"}"), "invalid UTF-8 in an unknown key's value"},
        {replaced("}", ",\"x\":" + std::string(10'000, '[') + std::string(10'000, ']') + "}"),
         "deep nesting"},
        {replaced("\"date\"", "\"Date\""), "key with other case"},
    };
    for (const char* key : {"date", "healthScore", "issueCount", "diskTotal", "diskFree"}) {
        cases.push_back({without(key), "required key missing"});
        const std::string quoted = std::string("\"").append(key).append("\":");
        // The old value moves under the unknown key "was": "date":"..." becomes
        // "date":null,"was":"...". The text stays valid JSON, so the null is the only reason to
        // refuse it.
        cases.push_back({replaced(quoted, quoted + "null,\"was\":"), "required key null"});
    }
    for (const Case& c : cases) {
        EXPECT_FALSE(decode(c.json)) << c.why << ": " << c.json;
    }
    // The helpers above do what they claim: the optional key's removal still reads.
    EXPECT_TRUE(decode(without("safeJunk")));
}

TEST(WidgetSnapshot, SaysWhyARecordDoesNotRead) {
    const std::string good = readFixture("placeholder-widget.json");
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string json;
        std::string description;
    };
    // Offsets count from 0. A wrong value is reported where it starts, such as 45 for healthScore,
    // and a repeated key where its second occurrence starts: the fixture's brace at 133 becomes a
    // comma, so the key is at 134. A missing key has no place of its own and gets byte 0. The text
    // cut short is 133 bytes long, so 133 is its end.
    const Case cases[] = {
        {"", "expected a JSON value (the document is empty), at byte 0"},
        {good.substr(0, good.size() - 1), "expected ',' or '}', at byte 133"},
        {"[" + good + "]", "expected an object, at byte 0"},
        {replaced("\"healthScore\":92", "\"healthScore\":\"92\""),
         R"(key "healthScore": expected an integer, at byte 45)"},
        {replaced(",\"healthScore\":92", ""),
         R"(key "healthScore": expected a value (required key missing), at byte 0)"},
        {replaced("}", ",\"healthScore\":92}"),
         R"(key "healthScore": expected the key only once, at byte 134)"},
        {replaced("2024-05-01T09:30:00Z", "9999-12-31T23:59:59-00:01"),
         R"(key "date": expected a date in ISO 8601 form, at byte 8)"},
        {replaced("\"diskTotal\":494000000000", "\"diskTotal\":9223372036854775808"),
         R"(key "diskTotal": expected a signed 64-bit integer, at byte 97)"},
    };
    for (const Case& c : cases) {
        foundation::JSONDecoder decoder;
        // Must be set before decoding, since the dates in these records are ISO 8601 strings and
        // the expected message for a bad date names that form.
        decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
        foundation::DecodingFailure failure;
        EXPECT_FALSE(decoder.decode<WidgetSnapshot>(c.json, failure)) << c.json;
        EXPECT_EQ(failure.description(), c.description) << c.json;
    }
}

TEST(WidgetSnapshot, RoundTripCutsDatesToWholeSeconds) {
    struct Case {
        Date date;
        std::optional<Date> lastClean;
    };
    const Case cases[] = {
        {kMay1, std::nullopt},
        {kMay1, kMay1.addingTimeInterval(-86'400)},
        {kMay1.addingTimeInterval(0.25), std::nullopt},
        {kMay1, kMay1.addingTimeInterval(-0.75)},
        {Date::fromTimeIntervalSince1970(-1.5), Date::fromTimeIntervalSince1970(-0.001)},
    };
    for (const Case& c : cases) {
        const WidgetSnapshot written(c.date, 77, 3, 12, 1000, 10, c.lastClean);
        const auto json = encode(written);
        ASSERT_TRUE(json);
        const auto read = decode(*json);
        ASSERT_TRUE(read) << *json;
        EXPECT_EQ(read->date, c.date.wholeSeconds());
        EXPECT_EQ(read->lastClean, c.lastClean ? std::optional(c.lastClean->wholeSeconds()) : std::nullopt);
        EXPECT_EQ(read->healthScore, 77);
        EXPECT_EQ(read->safeJunk, 12);

        const bool dateWhole = c.date.nanosecondsPart() == 0;
        const bool lastCleanWhole = !c.lastClean || c.lastClean->nanosecondsPart() == 0;
        // Full equality survives the trip only if neither date had a fraction to lose.
        // hasSameContent leaves the date out, so only lastClean matters there: with 0.25 seconds
        // on the date alone, the two records are unequal but have the same content.
        EXPECT_EQ(*read == written, dateWhole && lastCleanWhole) << *json;
        EXPECT_EQ(written.hasSameContent(read), lastCleanWhole) << *json;
    }
}

TEST(WidgetSnapshot, SameContentIgnoresOnlyTheDate) {
    const WidgetSnapshot base = sampleSnapshot();
    EXPECT_FALSE(base.hasSameContent(std::nullopt));
    EXPECT_TRUE(base.hasSameContent(base));

    WidgetSnapshot later = base;
    later.date = base.date.addingTimeInterval(60);
    EXPECT_TRUE(base.hasSameContent(later));
    EXPECT_NE(base, later);

    struct Change {
        const char* what;
        void (*apply)(WidgetSnapshot&);
    };
    // Each change touches a single field, so a field forgotten in either comparison shows up by
    // its name. An optional that disappears and one that becomes zero both count as changes.
    const Change changes[] = {
        {"healthScore", [](WidgetSnapshot& s) { s.healthScore = 91; }},
        {"issueCount", [](WidgetSnapshot& s) { s.issueCount = 0; }},
        {"safeJunk absent", [](WidgetSnapshot& s) { s.safeJunk.reset(); }},
        {"safeJunk zero", [](WidgetSnapshot& s) { s.safeJunk = 0; }},
        {"diskTotal", [](WidgetSnapshot& s) { s.diskTotal += 1; }},
        {"diskFree", [](WidgetSnapshot& s) { s.diskFree -= 1; }},
        {"lastClean present", [](WidgetSnapshot& s) { s.lastClean = s.date; }},
    };
    for (const Change& change : changes) {
        WidgetSnapshot other = base;
        change.apply(other);
        EXPECT_FALSE(base.hasSameContent(other)) << change.what;
        EXPECT_FALSE(other.hasSameContent(base)) << change.what;
        EXPECT_NE(base, other) << change.what;
    }
    WidgetSnapshot cleaned = base;
    cleaned.lastClean = kMay1;
    WidgetSnapshot cleanedLater = cleaned;
    // One nanosecond apart. A count of seconds held in a double has steps of roughly 0.24
    // microseconds in 2024 and would make these two equal.
    cleanedLater.lastClean = kMay1.addingTimeInterval(1e-9);
    EXPECT_FALSE(cleaned.hasSameContent(cleanedLater));  // points in time compare exactly
}

TEST(WidgetSnapshot, CodingKeysMatchExactly) {
    const std::pair<const char*, WidgetSnapshot::CodingKeys> keys[] = {
        {"date", WidgetSnapshot::CodingKeys::date},
        {"healthScore", WidgetSnapshot::CodingKeys::healthScore},
        {"issueCount", WidgetSnapshot::CodingKeys::issueCount},
        {"safeJunk", WidgetSnapshot::CodingKeys::safeJunk},
        {"diskTotal", WidgetSnapshot::CodingKeys::diskTotal},
        {"diskFree", WidgetSnapshot::CodingKeys::diskFree},
        {"lastClean", WidgetSnapshot::CodingKeys::lastClean},
    };
    // Checked in both directions, so the text and the enumerator of a key must agree in both
    // functions.
    for (const auto& [text, key] : keys) {
        EXPECT_EQ(WidgetSnapshot::codingKey(text), key);
        EXPECT_EQ(vexla::stringValue(key), text);
    }
    for (const char* text : {"", "Date", "healthscore", " date", "date ", "grade", "safe_junk"}) {
        EXPECT_FALSE(WidgetSnapshot::codingKey(text)) << text;
    }
}

TEST(WidgetSnapshot, PlaceholderIsOneSampleWithOneDate) {
    // Many threads ask at once; whichever builds it, all must see the same date.
    std::vector<Date> dates(16);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // Each thread writes only its own element of a vector sized beforehand, so no lock is
        // needed. The index is captured by value because the loop goes on changing it. The joins
        // below must finish before the dates are read.
        threads.emplace_back([&dates, i] { dates[i] = WidgetSnapshot::placeholder().date; });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::set<Date>(dates.begin(), dates.end()).size(), 1U);

    WidgetSnapshot copy = WidgetSnapshot::placeholder();
    EXPECT_EQ(copy.date, dates.front());
    EXPECT_EQ(copy, WidgetSnapshot(dates.front(), 92, 1, 4'200'000'000, 494'000'000'000, 128'000'000'000,
                                   std::nullopt));
    EXPECT_EQ(copy.grade(), vexla::HealthGrade::excellent);
    copy.diskFree = 0;  // a copy: the sample itself is unchanged
    EXPECT_EQ(WidgetSnapshot::placeholder().diskFree, 128'000'000'000);
    EXPECT_LE(copy.date, Date::now());
}

TEST(WidgetSnapshot, StoresValuesUnchecked) {
    // The score is above 100, the counts are negative and more is free than the disk holds;
    // construction, grade() and the JSON round trip all let this pass.
    const WidgetSnapshot odd(kMay1, 150, -3, -1, 10, 20, std::nullopt);
    EXPECT_EQ(odd.healthScore, 150);
    EXPECT_EQ(odd.grade(), vexla::HealthGrade::excellent);
    const auto read = decode(*encode(odd));
    // Full equality is possible because kMay1 has no fraction of a second to lose; an empty result
    // would compare unequal and fail.
    EXPECT_EQ(read, odd);
}

}  // namespace
