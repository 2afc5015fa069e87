/*
 * Runs small record types through the JSON encoder and decoder and checks the exact text written,
 * the values read back and the description of a refused read. A record's encode asks for a
 * container and writes under its keys; its decode asks for one and returns an optional, empty when
 * it refuses. The decoder also remembers a failed read, so a record that replaces an empty read
 * with a default is still refused as a whole. Later tests check the error kind, key path, wording
 * and byte offset of the first fault, and that consecutive or nested decodes do not influence each
 * other.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"

namespace coding_test {

// A small record exercising every kind of member the coders support.
struct Sample {
    std::int64_t count = 0;
    // Left out of the text when empty. On reading, a missing key and null both give an empty name,
    // but a value of another type, such as 7, refuses the record.
    std::optional<std::string> name;
    foundation::Date when;
    bool flag = false;
    double ratio = 0;

    enum class Keys { count, name, when, flag, ratio };
    // As a friend defined inside the class, this is found only by argument-dependent lookup on a
    // Keys value. Each record can therefore have its own stringValue without the overloads getting
    // in each other's way.
    friend std::string_view stringValue(Keys key) {
        switch (key) {
            case Keys::count:
                return "count";
            case Keys::name:
                return "name";
            case Keys::when:
                return "when";
            case Keys::flag:
                return "flag";
            case Keys::ratio:
                return "ratio";
        }
        // Reached only by a value that is none of the enumerators. The switch has no default, so a
        // compiler can still warn when a new key lacks its text.
        return "";
    }

    // The calls are made in the order the members must have in the output, which the encoder tests
    // compare character by character. Moving a line here changes the expected text.
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container<Keys>();
        container.encode(count, Keys::count);
        container.encodeIfPresent(name, Keys::name);
        container.encode(when, Keys::when);
        container.encode(flag, Keys::flag);
        container.encode(ratio, Keys::ratio);
    }

    // Each read falls back to a default so that the function reaches its end even after a failure;
    // the fallback never gets out as a result, because the decoder holds the failure. The order of
    // the reads matters too: the first failure is the one described, so a missing count is
    // reported before a flag of the wrong type.
    static std::optional<Sample> decode(const foundation::Decoder& decoder) {
        const auto container = decoder.container<Keys>();
        Sample sample;
        sample.count = container.decode<std::int64_t>(Keys::count).value_or(0);
        sample.name = container.decodeIfPresent<std::string>(Keys::name);
        sample.when = container.decode<foundation::Date>(Keys::when).value_or(foundation::Date());
        sample.flag = container.decode<bool>(Keys::flag).value_or(false);
        sample.ratio = container.decode<double>(Keys::ratio).value_or(0);
        return sample;  // the decoder refuses it if any read failed
    }

    friend bool operator==(const Sample&, const Sample&) = default;
};

// Wraps a Sample to check that nested values are written and read in place.
struct Outer {
    Sample inner;
    std::int64_t after = 0;
    enum class Keys { inner, after };
    friend std::string_view stringValue(Keys key) { return key == Keys::inner ? "inner" : "after"; }
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container<Keys>();
        container.encode(inner, Keys::inner);
        container.encode(after, Keys::after);
    }
    static std::optional<Outer> decode(const foundation::Decoder& decoder) {
        const auto container = decoder.container<Keys>();
        auto inner = container.decode<Sample>(Keys::inner);
        auto after = container.decode<std::int64_t>(Keys::after);
        // Unlike Sample, this has no defaults to fall back on and must test both optionals before
        // dereferencing them. Returning empty adds no description of its own: when inner.count has
        // the wrong type, that earlier fault is the one reported.
        if (!inner || !after) return std::nullopt;
        return Outer{*inner, *after};
    }
    friend bool operator==(const Outer&, const Outer&) = default;
};

// Tells a missing key from null from a value, as the keyed containers let a type do.
struct Presence {
    enum class State { missing, null, value };
    State state = State::missing;
    enum class Keys { value };
    friend std::string_view stringValue(Keys /*key*/) { return "value"; }
    static std::optional<Presence> decode(const foundation::Decoder& decoder) {
        const auto container = decoder.container<Keys>();
        // Presence is asked before null, since a missing key must not be mistaken for either of
        // the other states. The value itself is never read, so its type does not matter: 0 counts
        // as a value.
        if (!container.contains(Keys::value)) return Presence{State::missing};
        return Presence{container.decodeNil(Keys::value) ? State::null : State::value};
    }
};

// A value that may be null as a whole: a single value or nil.
struct Nullable {
    std::optional<std::int64_t> value;
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.singleValueContainer();
        if (value) {
            container.encode(*value);
        } else {
            container.encodeNil();
        }
    }
    static std::optional<Nullable> decode(const foundation::Decoder& decoder) {
        const auto container = decoder.singleValueContainer();
        // Null has to be tried before the integer, because reading null as an integer fails and a
        // failed read refuses the document. Asking in vain does no harm: 7 is not null, and the
        // integer read that follows still succeeds.
        if (container.decodeNil()) return Nullable{};
        const auto number = container.decode<std::int64_t>();
        if (!number) return std::nullopt;
        return Nullable{number};
    }
};

}  // namespace coding_test

namespace {

using coding_test::Outer;
using coding_test::Sample;
using foundation::Date;

foundation::JSONEncoder isoEncoder() {
    foundation::JSONEncoder encoder;
    encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
    return encoder;
}

// Without this setting a decoder expects a date as a number of seconds since 2001-01-01 and
// refuses the ISO text used in most of the documents here.
foundation::JSONDecoder isoDecoder() {
    foundation::JSONDecoder decoder;
    decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
    return decoder;
}

const Sample kSample{42, "Ann", Date::fromSecondsAndNanoseconds(1714555800, 0), true, 0.5};

TEST(JSONEncoder, WritesCompactObjectsInFieldOrder) {
    EXPECT_EQ(isoEncoder().encode(kSample),
              R"({"count":42,"name":"Ann","when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})");
    // An empty optional removes the key together with its value; it does not write null.
    Sample unnamed = kSample;
    unnamed.name.reset();
    EXPECT_EQ(isoEncoder().encode(unnamed),
              R"({"count":42,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})");
    EXPECT_EQ(isoEncoder().encode(Outer{unnamed, -7}),
              R"({"inner":{"count":42,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5},"after":-7})");
    // The magnitude 9223372036854775808 does not fit in a signed 64-bit integer, so the digits
    // cannot be produced by simply negating the value first.
    EXPECT_EQ(isoEncoder().encode(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(isoEncoder().encode(std::string("top")), R"("top")");
}

TEST(JSONEncoder, EscapesStrings) {
    struct Case {
        // A std::string and not a char pointer, since one case contains a NUL. That case passes
        // its length, 9, to the constructor, which would otherwise stop after "nul".
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"quote \" and backslash \\", R"("quote \" and backslash \\")"},
        {"line\nfeed\ttab\rreturn\bback\fform", R"("line\nfeed\ttab\rreturn\bback\fform")"},
        {std::string("nul\0one\x01\x1f", 9), R"("nul\u0000one\u0001\u001f")"},
        {"a/b", R"("a/b")"},
        {"Grüße ✓ 😀", R"("Grüße ✓ 😀")"},
    };
    for (const Case& c : cases) {
        const auto json = isoEncoder().encode(c.text);
        EXPECT_EQ(json, c.json);
        ASSERT_TRUE(json);
        EXPECT_EQ(isoDecoder().decode<std::string>(*json), c.text);  // and it reads back
    }
}

TEST(JSONEncoder, FailsAsAWholeOnValuesJSONCannotHold) {
    Sample badName = kSample;
    // 0xC3 opens a two-byte sequence, but 0x28 is an ordinary "(" and not a continuation byte.
    badName.name = std::string("\xC3\x28");  // invalid UTF-8
    Sample badRatio = kSample;
    // JSON's number grammar has no form for NaN or infinity, so the encoder gives no text at all
    // instead of a substitute.
    badRatio.ratio = std::nan("");
    Sample infinite = kSample;
    infinite.ratio = std::numeric_limits<double>::infinity();
    Sample farFuture = kSample;
    farFuture.when = Date::fromSecondsAndNanoseconds(253'402'300'800, 0);  // year 10000
    for (const Sample& sample : {badName, badRatio, infinite, farFuture}) {
        EXPECT_FALSE(isoEncoder().encode(sample));
        // The same bad member one level down: the failure has to reach the outermost encode, which
        // must not return a document with a gap in it.
        EXPECT_FALSE(isoEncoder().encode(Outer{sample, 1}));
    }
}

TEST(JSONEncoder, DateStrategies) {
    // 978'307'200 is 2001-01-01T00:00:00Z, so this instant is 60.5 seconds after it. That explains
    // 60.5 for deferredToDate and 00:01:00 in the ISO row. The half second is exact in a double,
    // so the numeric forms can be compared for equality.
    const Date date = Date::fromSecondsAndNanoseconds(978'307'260, 500'000'000);
    struct Case {
        foundation::DateEncodingStrategy strategy;
        const char* json;
    };
    const Case cases[] = {
        {foundation::DateEncodingStrategy::deferredToDate, "60.5"},
        {foundation::DateEncodingStrategy::secondsSince1970, "978307260.5"},
        {foundation::DateEncodingStrategy::millisecondsSince1970, "978307260500"},
        {foundation::DateEncodingStrategy::iso8601, R"("2001-01-01T00:01:00Z")"},
    };
    for (const Case& c : cases) {
        foundation::JSONEncoder encoder;
        encoder.dateEncodingStrategy = c.strategy;
        EXPECT_EQ(encoder.encode(date), c.json);
        foundation::JSONDecoder decoder;
        // The cast relies on both enumerations giving the same strategy the same numeric value.
        // Adding or moving an enumerator in only one of them would pair a strategy with the wrong
        // reader.
        decoder.dateDecodingStrategy = static_cast<foundation::DateDecodingStrategy>(c.strategy);
        const auto back = decoder.decode<Date>(c.json);
        ASSERT_TRUE(back) << c.json;
        // The ISO form writes whole seconds, so .5 is gone after the round trip; the numeric forms
        // keep it.
        EXPECT_EQ(*back,
                  c.strategy == foundation::DateEncodingStrategy::iso8601 ? date.wholeSeconds() : date);
    }
}

TEST(JSONDecoder, ReadsGoodForms) {
    struct Case {
        const char* json;
        std::int64_t count;
    };
    // An integer may be written with a point or an exponent as long as its value is whole: 1200e-2
    // is 12 and -0.00042e5 is -42. 9007199254740993 is 2^53 + 1, which a double would round to an
    // even neighbour, so that row fails if the digits pass through one. With a zero mantissa the
    // size of the exponent does not matter.
    const Case cases[] = {
        {R"({"count":42,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", 42},
        {R"( {"ratio":0.5,"flag":true,"when":"2024-05-01T09:30:00Z","count":42} )", 42},  // any order
        {"\n{\"count\":42,\"when\":\"2024-05-01T09:30:00Z\",\"flag\":true,\"ratio\":0.5}\n\t ", 42},
        {R"({"\u0063ount":42,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", 42},  // escaped key
        {R"({"count":92.0,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", 92},
        {R"({"count":1e2,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", 100},
        {R"({"count":-0,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", 0},
        {R"({"count":9223372036854775807,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})",
         std::numeric_limits<std::int64_t>::max()},
        {R"({"count":-9223372036854775808,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})",
         std::numeric_limits<std::int64_t>::min()},
        // Integers with a fraction or an exponent are read from their digits, not through a double.
        {R"({"count":9007199254740993.0,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})",
         9'007'199'254'740'993},
        {R"({"count":9223372036854775295.0,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})",
         9'223'372'036'854'775'295},
        {R"({"count":9223372036854775807.000,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})",
         std::numeric_limits<std::int64_t>::max()},
        {R"({"count":-9.223372036854775808e18,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})",
         std::numeric_limits<std::int64_t>::min()},
        {R"({"count":1.5e1,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", 15},
        {R"({"count":-0.0,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", 0},
        {R"({"count":0e999999999999999999,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", 0},
        {R"({"count":1E+18,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})",
         1'000'000'000'000'000'000},
        {R"({"count":1200e-2,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", 12},
        {R"({"count":-0.00042e5,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", -42},
        {R"({"count":1,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5,"extra":{"deep":[1,2,{"x":null}]}})",
         1},
        {R"({"count":1,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5,"name":null})", 1},
    };
    for (const Case& c : cases) {
        const auto sample = isoDecoder().decode<Sample>(c.json);
        ASSERT_TRUE(sample) << c.json;
        EXPECT_EQ(sample->count, c.count) << c.json;
        // The rows either leave name out or set it to null, and both must give an empty optional.
        EXPECT_FALSE(sample->name) << c.json;
        EXPECT_EQ(sample->when, Date::fromSecondsAndNanoseconds(1714555800, 0));
    }
}

TEST(JSONDecoder, RefusesEachWayOfBeingBad) {
    // Starts with a comma and ends with the closing brace, so a case supplies the opening brace
    // and its first members, and the rest of the record is good.
    const std::string tail = R"(,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})";
    // Far deeper than the nesting limit, and placed under a key the record ignores: skipped values
    // are held to the limit as well.
    const std::string deep = std::string(10'000, '[') + std::string(10'000, ']');
    struct Case {
        std::string json;
        const char* why;
    };
    const Case cases[] = {
        {"", "empty"},
        {"   ", "only white space"},
        {"[]", "top level an array"},
        {"42", "top level a number"},
        {R"("text")", "top level a string"},
        {"null", "top level null"},
        {R"({"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})", "required key missing"},
        {R"({"count":null)" + tail, "required key null"},
        {R"({"count":"42")" + tail, "number as a string"},
        {R"({"count":true)" + tail, "number as a boolean"},
        {R"({"count":[42])" + tail, "number in an array"},
        {R"({"count":92.5)" + tail, "integer with a fraction"},
        {R"({"count":1e-1)" + tail, "integer with a negative exponent"},
        {R"({"count":9223372036854775808)" + tail, "integer one above signed 64 bits"},
        {R"({"count":-9223372036854775809)" + tail, "integer one below signed 64 bits"},
        {R"({"count":18446744073709551616)" + tail, "integer above unsigned 64 bits"},
        {R"({"count":9.3e18)" + tail, "exponent above signed 64 bits"},
        {R"({"count":1e400)" + tail, "number beyond double"},
        {R"({"count":1.00000000000000001)" + tail, "a fraction a double rounds away"},
        {R"({"count":9007199254740993.5)" + tail, "a fraction beyond the doubles' fractions"},
        {R"({"count":9223372036854775808.0)" + tail, "with a fraction, one above signed 64 bits"},
        {R"({"count":-9223372036854775809.0)" + tail, "with a fraction, one below signed 64 bits"},
        {R"({"count":1e19)" + tail, "exponent above signed 64 bits"},
        {R"({"count":1.8446744073709551616e19)" + tail, "with a fraction, above unsigned 64 bits"},
        {R"({"count":1e999999999999999999)" + tail, "huge exponent"},
        {R"({"count":1e-999999999999999999)" + tail, "tiny exponent"},
        {R"({"count":1,"when":"9999-12-31T23:59:59-00:01","flag":true,"ratio":0.5})",
         "date after 9999 in UTC"},
        {R"({"count":1,"when":"0000-01-01T00:00:00+00:01","flag":true,"ratio":0.5})",
         "date before 0000 in UTC"},
        {R"({"count":1,"when":"2024-05-01 09:30:00Z","flag":true,"ratio":0.5})", "date not in the form"},
        {R"({"count":1,"when":1714555800,"flag":true,"ratio":0.5})", "date as a number"},
        {R"({"count":1,"name":7)" + tail, "optional value of the wrong type"},
        {R"({"count":1)" + tail + " x", "text after the object"},
        {R"({"count":1)" + tail + "{}", "a second object"},
        {R"({"count":1)" + tail.substr(0, tail.size() - 1), "object not closed"},
        {R"({"count":1,)" + tail.substr(1) + ",", "trailing comma after the object"},
        {R"({"count":1,"name":"\xC3\x28")" + tail, "invalid UTF-8 in a value"},
        {R"({"count":1,"\xFF":0)" + tail, "invalid UTF-8 in an unknown key"},
        {R"({"count":1,"name":"\ud800")" + tail, "lone surrogate escape"},
        {R"({"count":1,"count":2)" + tail, "duplicate key"},
        {R"({"count":1,"c\u006funt":2)" + tail, "duplicate key after unescaping"},
        {R"({"count":1,"x":)" + deep + tail, "10000 nested arrays in an unknown key"},
        {R"({'count':1)" + tail, "single quotes"},
        {R"({"count":01)" + tail, "leading zero"},
        {"\xEF\xBB\xBF{\"count\":1" + tail, "byte-order mark"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(isoDecoder().decode<Sample>(c.json)) << c.why;
        // Described too, at a place inside the document.
        foundation::DecodingFailure failure;
        // The overload that describes the failure must refuse whatever the plain one refuses, so
        // each document goes through both.
        EXPECT_FALSE(isoDecoder().decode<Sample>(c.json, failure)) << c.why;
        EXPECT_FALSE(failure.expected.empty()) << c.why;
        ASSERT_TRUE(failure.byteOffset) << c.why << ": " << failure.description();
        // The offset may equal the size, because a document that ends too early has its fault just
        // behind the last byte. For the empty document that is 0.
        EXPECT_LE(*failure.byteOffset, c.json.size()) << c.why;
    }
}

TEST(JSONDecoder, DuplicatedKeysAreRefusedOnlyWhenTheTypeReadsThem) {
    // Objects of up to 8 members are gathered, up to 16 checked pairwise, larger ones sorted: in each,
    // a key the type reads must occur once, and a key it ignores may repeat like any it ignores.
    for (const int extra : {0, 2, 3, 9, 10, 11, 40}) {
        // Left without its closing brace so that each check can append members and close it. It
        // holds 4 + extra members. With two more, extra 2 and 3 give 8 and 9 members, and extra 10
        // and 11 give 16 and 17, which lands on both sides of the two limits.
        std::string json = R"({"count":1,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5)";
        for (int i = 0; i < extra; ++i) json += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
        const auto sample = isoDecoder().decode<Sample>(json + R"(,"name":"Ann"})");
        ASSERT_TRUE(sample) << extra;
        EXPECT_EQ(sample->name, "Ann") << extra;
        // 5 + extra members, and up to two more below.
        const auto unknownTwice = isoDecoder().decode<Sample>(json + R"(,"x":1,"x":[2]})");
        ASSERT_TRUE(unknownTwice) << extra;
        EXPECT_EQ(unknownTwice->count, 1) << extra;
        // Here the repeated unknown key comes first. substr(1) drops the opening brace that the
        // new prefix already supplies.
        EXPECT_TRUE(isoDecoder().decode<Sample>(R"({"x":1,"x":2,)" + json.substr(1) + "}")) << extra;
        // The loop writes k0 up to k(extra - 1), so k2 is there to be repeated only from extra 3
        // on.
        if (extra > 2) {
            EXPECT_TRUE(isoDecoder().decode<Sample>(json + ",\"k2\":0}")) << extra;
        }
        EXPECT_FALSE(isoDecoder().decode<Sample>(json + ",\"count\":0}")) << extra;
        EXPECT_FALSE(isoDecoder().decode<Sample>(json + ",\"count\":1}")) << extra;  // even the same value
        EXPECT_FALSE(isoDecoder().decode<Sample>(json + ",\"c\\u006funt\":0}")) << extra;
        EXPECT_FALSE(isoDecoder().decode<Sample>(json + R"(,"name":"Ann","name":null})"))
            << extra;  // optional
        // The repeated key need not be the first one read: ratio is the last member Sample asks
        // for.
        EXPECT_FALSE(isoDecoder().decode<Sample>(json + R"(,"x":1,"ratio":2})")) << extra;
    }
}

TEST(JSONDecoder, NestedValuesAndSingleValues) {
    const Outer outer{kSample, 5};
    const auto json = isoEncoder().encode(outer);
    ASSERT_TRUE(json);
    EXPECT_EQ(isoDecoder().decode<Outer>(*json), outer);
    // A failure inside the nested value fails the whole read.
    EXPECT_FALSE(isoDecoder().decode<Outer>(
        R"({"inner":{"count":"x","when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5},"after":5})"));
    // The nested record asks for an object, and an empty array does not pass as an empty object.
    EXPECT_FALSE(isoDecoder().decode<Outer>(R"({"inner":[],"after":5})"));

    EXPECT_EQ(isoDecoder().decode<std::int64_t>(" 17 "), 17);
    EXPECT_EQ(isoDecoder().decode<std::int32_t>("2147483647"), 2147483647);
    EXPECT_FALSE(isoDecoder().decode<std::int32_t>("2147483648"));
    // This value is beyond signed 64 bits, so unsigned integers cannot be read by way of a signed
    // one.
    EXPECT_EQ(isoDecoder().decode<std::uint64_t>("18446744073709551615"),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(isoDecoder().decode<std::uint64_t>("-1"));
    EXPECT_EQ(isoDecoder().decode<std::uint64_t>("18446744073709551615.0"),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(isoDecoder().decode<std::uint64_t>("1.8446744073709551615e19"),
              std::numeric_limits<std::uint64_t>::max());
    // Minus zero is still zero and fits an unsigned type, whereas -1.0 is refused although it is
    // whole.
    EXPECT_EQ(isoDecoder().decode<std::uint64_t>("-0.0"), 0U);
    EXPECT_FALSE(isoDecoder().decode<std::uint64_t>("-1.0"));
    EXPECT_FALSE(isoDecoder().decode<std::uint64_t>("1.8446744073709551616e19"));
    EXPECT_EQ(isoDecoder().decode<std::int32_t>("2.147483647e9"), 2147483647);
    EXPECT_FALSE(isoDecoder().decode<std::int32_t>("2.147483648e9"));
    // The range is checked after the exponent is applied: 2.55e2 is 255 and fits in 8 bits, 2.56e2
    // is 256 and does not, and 2.555e2 is 255.5, which is no integer.
    EXPECT_EQ(isoDecoder().decode<std::uint8_t>("2.55e2"), 255);
    EXPECT_FALSE(isoDecoder().decode<std::uint8_t>("2.56e2"));
    EXPECT_FALSE(isoDecoder().decode<std::uint8_t>("2.555e2"));
    EXPECT_EQ(isoDecoder().decode<double>("3"), 3.0);
    EXPECT_EQ(isoDecoder().decode<bool>("false"), false);
    // Values are not converted between JSON types: 0 is not false, and null is not an empty
    // string.
    EXPECT_FALSE(isoDecoder().decode<bool>("0"));
    EXPECT_FALSE(isoDecoder().decode<std::string>("null"));
}

TEST(JSONCoding, ContainersTellMissingFromNull) {
    using State = coding_test::Presence::State;
    const foundation::JSONDecoder decoder;
    // The outer optional keeps a refused document apart from State::missing, which is the result
    // of a successful read.
    const auto state = [&decoder](std::string_view json) -> std::optional<State> {
        const auto presence = decoder.decode<coding_test::Presence>(json);
        if (!presence) return std::nullopt;
        return presence->state;
    };
    EXPECT_EQ(state("{}"), State::missing);
    EXPECT_EQ(state(R"({"other":null})"), State::missing);
    EXPECT_EQ(state(R"({"value":null})"), State::null);
    EXPECT_EQ(state(R"({"value":0})"), State::value);
    EXPECT_EQ(state(R"({"value":1,"value":null})"), std::nullopt);  // which one is meant cannot be told
    EXPECT_EQ(state("[]"), std::nullopt);

    using coding_test::Nullable;
    EXPECT_EQ(foundation::JSONEncoder().encode(Nullable{7}), "7");
    EXPECT_EQ(foundation::JSONEncoder().encode(Nullable{}), "null");
    // The fallback is deliberately a different value from the expected one. If the decode were
    // refused, value_or would give 1 and the check would fail; the next line uses an empty
    // fallback for the same reason.
    EXPECT_EQ(decoder.decode<Nullable>("null").value_or(Nullable{1}).value, std::nullopt);
    EXPECT_EQ(decoder.decode<Nullable>("7").value_or(Nullable{}).value, 7);
    EXPECT_FALSE(decoder.decode<Nullable>(R"("7")"));
}

// Carries a Sample as JSON text inside a string, decoded while the outer document is still read.
struct Envelope {
    Sample inner;
    std::int64_t after = 0;
    enum class Keys { json, after };
    friend std::string_view stringValue(Keys key) { return key == Keys::json ? "json" : "after"; }
    static std::optional<Envelope> decode(const foundation::Decoder& decoder) {
        const auto container = decoder.container<Keys>();
        const auto json = container.decode<std::string>(Keys::json);
        // This decode runs between two reads of the outer container. Reading after only afterwards
        // is the point of the type: it fails if the inner decode has disturbed what the outer one
        // still needs.
        const auto inner = json ? isoDecoder().decode<Sample>(*json) : std::nullopt;
        const auto after = container.decode<std::int64_t>(Keys::after);
        if (!inner || !after) return std::nullopt;
        return Envelope{*inner, *after};
    }
};

TEST(JSONDecoder, EachDecodeSeesOnlyItsOwnDocument) {
    // Decodes on one thread may share a parser: none may see anything of the document before it,
    // on either side of the size up to which a parser is shared, nor of a decode it runs inside.
    const std::string good = *isoEncoder().encode(kSample);
    // White space around a document does not change its value, so this padding alters only the
    // size.
    const std::string spaces(5000, ' ');
    struct Case {
        std::string json;
        bool valid;
    };
    // The order matters. A document cut by one byte follows the complete one, so a closing brace
    // left over from the earlier text could make it look valid. Good documents follow bad ones to
    // show that a failure leaves nothing behind either, and short and padded texts alternate.
    const Case sequence[] = {
        {good, true},
        {good.substr(0, good.size() - 1), false},
        {good + spaces, true},
        {good.substr(0, 20), false},
        {spaces + good.substr(1), false},
        {good, true},
        {"", false},
        {spaces + good, true},
        {good + " x", false},
    };
    for (const Case& c : sequence) {
        const auto sample = isoDecoder().decode<Sample>(c.json);
        // Prints the size and the first 80 bytes only, as the padded documents are over 5000 bytes
        // long.
        ASSERT_EQ(sample.has_value(), c.valid) << c.json.size() << " bytes: " << c.json.substr(0, 80);
        if (sample) {
            EXPECT_EQ(*sample, kSample);
        }
    }

    // Puts a backslash before quotes and backslashes so that the document can stand inside a JSON
    // string. That is enough here because the encoded sample contains no control characters.
    std::string escaped;
    for (const char character : good) {
        if (character == '"' || character == '\\') escaped += '\\';
        escaped += character;
    }
    // The second pass enlarges only the outer document. The inner one stays short, so the two
    // sizes are mixed within one nested decode.
    for (const std::string& padding : {std::string(), spaces}) {
        const auto envelope =
            isoDecoder().decode<Envelope>(R"({"json":")" + escaped + R"(","after":5})" + padding);
        ASSERT_TRUE(envelope) << padding.size();
        EXPECT_EQ(envelope->inner, kSample);
        EXPECT_EQ(envelope->after, 5);
    }
}

// A shade read from its name; another name is refused, saying which names there are.
struct Shade {
    bool dark = false;
    static std::optional<Shade> decode(const foundation::Decoder& decoder) {
        const auto name = decoder.singleValueContainer().decode<std::string>();
        // An empty optional compares unequal to both names, so a failed string read drops through
        // to the next line without being dereferenced.
        if (name == "dark" || name == "light") return Shade{*name == "dark"};
        // Reports only when a string was read. If the read itself failed, the decoder already has
        // that fault, and it is the better description.
        if (name) decoder.fail(foundation::DecodingError::dataCorrupted, R"("dark" or "light")");
        return std::nullopt;
    }
};

// Holds a shade and a count; its decode refuses a negative count without saying why.
struct Swatch {
    Shade shade;
    std::int64_t count = 0;
    enum class Keys { shade, count };
    friend std::string_view stringValue(Keys key) { return key == Keys::shade ? "shade" : "count"; }
    static std::optional<Swatch> decode(const foundation::Decoder& decoder) {
        const auto container = decoder.container<Keys>();
        const auto shade = container.decode<Shade>(Keys::shade);
        const auto count = container.decode<std::int64_t>(Keys::count);
        // A negative count is refused without a call to fail, so the decoder has to supply a
        // general description: "a value the type accepts", with no key and the offset of the whole
        // object.
        if (!shade || !count || *count < 0) return std::nullopt;
        return Swatch{*shade, *count};
    }
};

// The exception does not leave the decode call. It comes back as a failure without a byte offset,
// since no particular value was at fault.
struct Throwing {
    static std::optional<Throwing> decode(const foundation::Decoder&) { throw std::runtime_error("no"); }
};

TEST(JSONDecoder, DescribesTheFirstFault) {
    using foundation::DecodingError;
    struct Case {
        std::string json;
        DecodingError error;
        std::string key;
        std::string expected;
        std::size_t offset;
    };
    std::vector<Case> cases;
    // Takes the offset as a number where a search would find the wrong place. In good + good the
    // second object looks like the first, so its start is good.size(). For the nested arrays it is
    // head.size() + 4 + 1023: 4 bytes for the key x with its quotes and colon, then 1023 brackets
    // before the 1024th.
    const auto addAt = [&cases](std::string json, DecodingError error, std::string key, std::string expected,
                                std::size_t offset) {
        cases.push_back({std::move(json), error, std::move(key), std::move(expected), offset});
    };
    // The offset is where marker first occurs in json; an empty marker stands for the end.
    const auto add = [&addAt](const std::string& json, DecodingError error, std::string key,
                              std::string expected, std::string_view marker) {
        const std::size_t offset = marker.empty() ? json.size() : json.find(marker);
        // ASSERT returns from this lambda only: a marker that is not found fails the test and
        // skips the one case, and the cases after it are still added.
        ASSERT_NE(offset, std::string::npos) << json;
        addAt(json, error, std::move(key), std::move(expected), offset);
    };
    const std::string head = R"({"count":1,)";
    const std::string tail = R"("when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})";
    const std::string good = head + tail;
    const auto corrupted = DecodingError::dataCorrupted;
    const auto mismatch = DecodingError::typeMismatch;

    // Not JSON: where the text stops being JSON, and what should have been there.
    add("", corrupted, "", "a JSON value (the document is empty)", "");
    add(" \n\t", corrupted, "", "a JSON value (the document is empty)", "");
    add(head, corrupted, "", "a key in double quotes", "");
    // After a comma a closing brace is no longer allowed, so only a key is expected. Directly
    // after the opening brace the message offers both.
    add(head + "}", corrupted, "", "a key in double quotes", "}");
    add(R"({"count" 1})", corrupted, "", "':'", "1}");
    add(R"({"count":1 "when":0})", corrupted, "", "',' or '}'", "\"when");
    add(R"({"count":[1 2]})", corrupted, "", "',' or ']'", "2");
    add(R"({"count":})", corrupted, "", "a value", "}");
    add(R"({"count":tru})", corrupted, "", "a value", "tru");
    add(good + " x", corrupted, "", "the end of the document", "x");
    addAt(good + good, corrupted, "", "the end of the document", good.size());
    add(R"({'count':1})", corrupted, "", "a key in double quotes or '}'", "'");
    add("\xEF\xBB\xBF" + good, corrupted, "", "a value, not a byte-order mark", "\xEF");
    // A malformed number is placed at its first character, not at the digit or sign that breaks
    // the form.
    add(R"({"count":01})", corrupted, "", "a number in JSON form", "01");
    add(R"({"count":1.})", corrupted, "", "a number in JSON form", "1.");
    add(R"({"count":-})", corrupted, "", "a number in JSON form", "-");
    add(R"({"count":1e400})", corrupted, "", "a number within the range of a double or a 64-bit integer",
        "1e");
    // 2^64 is too large for any 64-bit integer and is refused while the text is parsed, hence
    // without a key. 2^63, further down, gets through parsing and fails only when count is read as
    // signed, so it is a type mismatch with the key.
    add(R"({"count":18446744073709551616})", corrupted, "",
        "a number within the range of a double or a 64-bit integer", "18");
    add(head + "\"name\":\"\xC3\x28\"," + tail, corrupted, "", "valid UTF-8", "\xC3");
    add(head + "\"\xFF\":0," + tail, corrupted, "", "valid UTF-8", "\xFF");
    add(head + "\"name\":\"a\tb\"," + tail, corrupted, "", "an escape for the control character", "\t");
    add(head + R"("name":"\ud800",)" + tail, corrupted, "", "a valid escape", "\\");
    add(head + R"("name":"\x",)" + tail, corrupted, "", "a valid escape", "\\");
    add(head + R"("name":"open)", corrupted, "", "a closing '\"'", "");
    // The object is the first level, so the 1024th array is one too deep.
    addAt(head + R"("x":)" + std::string(1024, '[') + std::string(1024, ']') + "," + tail, corrupted, "",
          "nesting at most 1024 deep", head.size() + 4 + 1023);

    // JSON, but not the record: the key's coding path, the value's place.
    add("[]", mismatch, "", "an object", "[");
    add("  42", mismatch, "", "an object", "4");
    add("null", mismatch, "", "an object", "n");
    // A missing key has no place of its own, so the offset is that of the opening brace of the
    // object that should hold it.
    add("  {" + tail, DecodingError::keyNotFound, "count", "a value (required key missing)", "{");
    add(R"({"count":null,)" + tail, DecodingError::valueNotFound, "count", "a value, not null", "null");
    add(R"({"count":"42",)" + tail, mismatch, "count", "an integer", "\"42");
    add(R"({"count":92.5,)" + tail, mismatch, "count", "an integer", "92");
    add(R"({"count":1e-1,)" + tail, mismatch, "count", "an integer", "1e");
    add(R"({"count":9223372036854775808,)" + tail, mismatch, "count", "a signed 64-bit integer", "92");
    add(R"({"count":-9.3e18,)" + tail, mismatch, "count", "a signed 64-bit integer", "-9");
    // A string in the wrong form is corrupted data, while a number in place of the date is a type
    // mismatch. Both give the same expected text.
    add(head + R"("when":"2024-05-01 09:30:00Z","flag":true,"ratio":0.5})", corrupted, "when",
        "a date in ISO 8601 form", "\"2024");
    add(head + R"("when":"9999-12-31T23:59:59-00:01","flag":true,"ratio":0.5})", corrupted, "when",
        "a date in ISO 8601 form", "\"9999");
    add(head + R"("when":1714555800,"flag":true,"ratio":0.5})", mismatch, "when", "a date in ISO 8601 form",
        "1714");
    add(head + R"("when":"2024-05-01T09:30:00Z","flag":"yes","ratio":0.5})", mismatch, "flag", "a boolean",
        "\"yes");
    add(head + R"("when":"2024-05-01T09:30:00Z","flag":true,"ratio":"half"})", mismatch, "ratio", "a number",
        "\"half");
    add(head + R"("name":7,)" + tail, mismatch, "name", "a string", "7");
    // A duplicate is placed at its second key, in small and large objects alike.
    add(head + R"("count":2,)" + tail, corrupted, "count", "the key only once", "\"count\":2");
    // The key is reported unescaped, as count, but the offset points at the escaped spelling in
    // the document.
    add(head + R"("c\u006funt":2,)" + tail, corrupted, "count", "the key only once", "\"c\\");
    // Grows to 25 members once the second count and the tail are added, well past the 16 up to
    // which keys are compared in pairs.
    std::string large = head;
    for (int i = 0; i < 20; ++i) large += "\"k" + std::to_string(i) + "\":0,";
    add(large + R"("count":2,)" + tail, corrupted, "count", "the key only once", "\"count\":2");
    add(R"({"k3":0,)" + large.substr(head.size()) + R"("count":null,)" + tail, DecodingError::valueNotFound,
        "count", "a value, not null", "null");  // keys it ignores may repeat
    // The first fault counts: here the missing count comes before the bad flag.
    add(R"({"when":"2024-05-01T09:30:00Z","flag":0,"ratio":0.5})", DecodingError::keyNotFound, "count",
        "a value (required key missing)", "{");

    for (const Case& c : cases) {
        foundation::DecodingFailure failure;
        EXPECT_FALSE(isoDecoder().decode<Sample>(c.json, failure)) << c.json;
        EXPECT_EQ(failure.error, c.error) << c.json;
        EXPECT_EQ(failure.key, c.key) << c.json;
        EXPECT_EQ(failure.expected, c.expected) << c.json;
        EXPECT_EQ(failure.byteOffset, c.offset) << c.json << ": " << failure.description();
    }
}

TEST(JSONDecoder, DescribesFaultsInNestedValuesAndOtherTypes) {
    using foundation::DecodingError;
    const std::string sample = R"({"count":"x","when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})";
    struct Case {
        // A plain function pointer, so that rows can decode different types. The lambdas in the
        // table convert to it because they capture nothing.
        foundation::DecodingFailure (*decode)(std::string_view json);
        std::string json;
        DecodingError error;
        std::string key;
        std::string expected;
        std::optional<std::size_t> offset;
    };
    const auto outer = [](std::string_view json) {
        foundation::DecodingFailure failure;
        // EXPECT is needed here: ASSERT contains a return without a value, which does not compile
        // in a function that returns something.
        EXPECT_FALSE(isoDecoder().decode<Outer>(json, failure)) << json;
        return failure;
    };
    const auto swatch = [](std::string_view json) {
        foundation::DecodingFailure failure;
        EXPECT_FALSE(isoDecoder().decode<Swatch>(json, failure)) << json;
        return failure;
    };
    // Offsets count from the start of the outermost document. In the first row the text up to
    // inner's value takes 9 bytes and the text up to count's value another 9, which gives 18. The
    // key joins the levels with a point, as in inner.count.
    const Case cases[] = {
        {outer, R"({"inner":)" + sample + R"(,"after":5})", DecodingError::typeMismatch, "inner.count",
         "an integer", 18},
        {outer, R"({"inner":{"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5},"after":5})",
         DecodingError::keyNotFound, "inner.count", "a value (required key missing)", 9},
        {outer, R"({"inner":[],"after":5})", DecodingError::typeMismatch, "inner", "an object", 9},
        {outer, R"({"after":5, "inner" : null})", DecodingError::valueNotFound, "inner", "a value, not null",
         22},
        {swatch, R"({"shade":"grey","count":1})", DecodingError::dataCorrupted, "shade",
         R"("dark" or "light")", 9},
        {swatch, R"({"shade":"dark","count":-1})", DecodingError::dataCorrupted, "",
         "a value the type accepts", 0},
        {swatch, R"({"shade":"dark","count":1.5})", DecodingError::typeMismatch, "count", "an integer", 24},
        {[](std::string_view json) {
             foundation::DecodingFailure failure;
             EXPECT_FALSE(isoDecoder().decode<std::int32_t>(json, failure));
             return failure;
         },
         " 2147483648", DecodingError::typeMismatch, "", "a signed 32-bit integer", 1},
        {[](std::string_view json) {
             foundation::DecodingFailure failure;
             EXPECT_FALSE(isoDecoder().decode<std::uint64_t>(json, failure));
             return failure;
         },
         "-1.0", DecodingError::typeMismatch, "", "an unsigned 64-bit integer", 0},
        {[](std::string_view json) {
             foundation::DecodingFailure failure;
             // Uses a decoder with default settings on purpose: it wants a number, so the ISO
             // string has the wrong type.
             EXPECT_FALSE(foundation::JSONDecoder().decode<Date>(json, failure));
             return failure;
         },
         R"("2024-05-01T09:30:00Z")", DecodingError::typeMismatch, "", "a date as seconds since 2001-01-01",
         0},
        {[](std::string_view json) {
             foundation::DecodingFailure failure;
             EXPECT_FALSE(isoDecoder().decode<Throwing>(json, failure));
             return failure;
         },
         "{}", DecodingError::dataCorrupted, "", "a value the type could read without an exception",
         std::nullopt},
    };
    for (const Case& c : cases) {
        const foundation::DecodingFailure failure = c.decode(c.json);
        EXPECT_EQ(failure.error, c.error) << c.json;
        EXPECT_EQ(failure.key, c.key) << c.json;
        EXPECT_EQ(failure.expected, c.expected) << c.json;
        EXPECT_EQ(failure.byteOffset, c.offset) << c.json << ": " << failure.description();
    }
}

TEST(JSONDecoder, FailureDescriptionsReadAsOneLine) {
    const std::string tail = R"(,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})";
    // Shared by three decodes in turn. The last failure has neither key nor offset, so its
    // description also shows that nothing of the earlier ones remains.
    foundation::DecodingFailure failure;
    EXPECT_FALSE(isoDecoder().decode<Sample>(R"({"count":"42")" + tail, failure));
    EXPECT_EQ(failure.description(), R"(key "count": expected an integer, at byte 9)");
    EXPECT_FALSE(isoDecoder().decode<Sample>("[]", failure));
    // An empty key is left out of the sentence, and so is a missing offset in the description
    // after this one.
    EXPECT_EQ(failure.description(), "expected an object, at byte 0");
    EXPECT_FALSE(isoDecoder().decode<Throwing>("{}", failure));
    EXPECT_EQ(failure.description(), "expected a value the type could read without an exception");
    const foundation::DecodingFailure odd{foundation::DecodingError::typeMismatch, "a\"b\\c\n\x7F", "x", 3};
    EXPECT_EQ(odd.description(), R"(key "a\"b\\c\u000a\u007f": expected x, at byte 3)");

    // A decode that succeeds leaves the failure alone and reads what the plain decode reads.
    foundation::DecodingFailure untouched{foundation::DecodingError::keyNotFound, "k", "e", 1};
    const auto plain = isoDecoder().decode<Sample>(R"({"count":42)" + tail);
    ASSERT_TRUE(plain);
    EXPECT_EQ(isoDecoder().decode<Sample>(R"({"count":42)" + tail, untouched), plain);
    // The values set beforehand are still there, so a caller must look at the decode's result, and
    // not at the failure, to learn whether it succeeded.
    EXPECT_EQ(untouched.key, "k");
    EXPECT_EQ(untouched.byteOffset, 1U);
}

}  // namespace
