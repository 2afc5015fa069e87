#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"

namespace coding_test {

// A small record exercising every kind of member the coders support.
struct Sample {
    std::int64_t count = 0;
    std::optional<std::string> name;
    foundation::Date when;
    bool flag = false;
    double ratio = 0;

    enum class Keys { count, name, when, flag, ratio };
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
        return "";
    }

    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container<Keys>();
        container.encode(count, Keys::count);
        container.encodeIfPresent(name, Keys::name);
        container.encode(when, Keys::when);
        container.encode(flag, Keys::flag);
        container.encode(ratio, Keys::ratio);
    }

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
        if (!inner || !after) return std::nullopt;
        return Outer{*inner, *after};
    }
    friend bool operator==(const Outer&, const Outer&) = default;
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

foundation::JSONDecoder isoDecoder() {
    foundation::JSONDecoder decoder;
    decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
    return decoder;
}

const Sample kSample{42, "Ann", Date::fromSecondsAndNanoseconds(1714555800, 0), true, 0.5};

TEST(JSONEncoder, WritesCompactObjectsInFieldOrder) {
    EXPECT_EQ(isoEncoder().encode(kSample),
              R"({"count":42,"name":"Ann","when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})");
    Sample unnamed = kSample;
    unnamed.name.reset();
    EXPECT_EQ(isoEncoder().encode(unnamed),
              R"({"count":42,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})");
    EXPECT_EQ(isoEncoder().encode(Outer{unnamed, -7}),
              R"({"inner":{"count":42,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5},"after":-7})");
    EXPECT_EQ(isoEncoder().encode(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(isoEncoder().encode(std::string("top")), R"("top")");
}

TEST(JSONEncoder, EscapesStrings) {
    struct Case {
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
    badName.name = std::string("\xC3\x28");  // invalid UTF-8
    Sample badRatio = kSample;
    badRatio.ratio = std::nan("");
    Sample infinite = kSample;
    infinite.ratio = std::numeric_limits<double>::infinity();
    Sample farFuture = kSample;
    farFuture.when = Date::fromSecondsAndNanoseconds(253'402'300'800, 0);  // year 10000
    for (const Sample& sample : {badName, badRatio, infinite, farFuture}) {
        EXPECT_FALSE(isoEncoder().encode(sample));
        EXPECT_FALSE(isoEncoder().encode(Outer{sample, 1}));
    }
}

TEST(JSONEncoder, DateStrategies) {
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
        decoder.dateDecodingStrategy = static_cast<foundation::DateDecodingStrategy>(c.strategy);
        const auto back = decoder.decode<Date>(c.json);
        ASSERT_TRUE(back) << c.json;
        EXPECT_EQ(*back,
                  c.strategy == foundation::DateEncodingStrategy::iso8601 ? date.wholeSeconds() : date);
    }
}

TEST(JSONDecoder, ReadsGoodForms) {
    struct Case {
        const char* json;
        std::int64_t count;
    };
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
        {R"({"count":1,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5,"extra":{"deep":[1,2,{"x":null}]}})",
         1},
        {R"({"count":1,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5,"name":null})", 1},
    };
    for (const Case& c : cases) {
        const auto sample = isoDecoder().decode<Sample>(c.json);
        ASSERT_TRUE(sample) << c.json;
        EXPECT_EQ(sample->count, c.count) << c.json;
        EXPECT_FALSE(sample->name) << c.json;
        EXPECT_EQ(sample->when, Date::fromSecondsAndNanoseconds(1714555800, 0));
    }
}

TEST(JSONDecoder, RefusesEachWayOfBeingBad) {
    const std::string tail = R"(,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5})";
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
    }
}

TEST(JSONDecoder, DuplicateKeysAreRefusedAlsoInLargeObjects) {
    // Small, middling and large objects are checked and searched in different ways.
    for (const int extra : {3, 4, 11, 40}) {
        std::string json = R"({"count":1,"when":"2024-05-01T09:30:00Z","flag":true,"ratio":0.5)";
        for (int i = 0; i < extra; ++i) json += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
        const auto sample = isoDecoder().decode<Sample>(json + R"(,"name":"Ann"})");
        ASSERT_TRUE(sample) << extra;
        EXPECT_EQ(sample->name, "Ann") << extra;
        EXPECT_FALSE(isoDecoder().decode<Sample>(json + ",\"k2\":0}")) << extra;
        EXPECT_FALSE(isoDecoder().decode<Sample>(json + ",\"count\":0}")) << extra;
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
    EXPECT_FALSE(isoDecoder().decode<Outer>(R"({"inner":[],"after":5})"));

    EXPECT_EQ(isoDecoder().decode<std::int64_t>(" 17 "), 17);
    EXPECT_EQ(isoDecoder().decode<std::int32_t>("2147483647"), 2147483647);
    EXPECT_FALSE(isoDecoder().decode<std::int32_t>("2147483648"));
    EXPECT_EQ(isoDecoder().decode<std::uint64_t>("18446744073709551615"),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(isoDecoder().decode<std::uint64_t>("-1"));
    EXPECT_EQ(isoDecoder().decode<double>("3"), 3.0);
    EXPECT_EQ(isoDecoder().decode<bool>("false"), false);
    EXPECT_FALSE(isoDecoder().decode<bool>("0"));
    EXPECT_FALSE(isoDecoder().decode<std::string>("null"));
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
    const std::string spaces(5000, ' ');
    struct Case {
        std::string json;
        bool valid;
    };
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
        ASSERT_EQ(sample.has_value(), c.valid) << c.json.size() << " bytes: " << c.json.substr(0, 80);
        if (sample) {
            EXPECT_EQ(*sample, kSample);
        }
    }

    std::string escaped;
    for (const char character : good) {
        if (character == '"' || character == '\\') escaped += '\\';
        escaped += character;
    }
    for (const std::string& padding : {std::string(), spaces}) {
        const auto envelope =
            isoDecoder().decode<Envelope>(R"({"json":")" + escaped + R"(","after":5})" + padding);
        ASSERT_TRUE(envelope) << padding.size();
        EXPECT_EQ(envelope->inner, kSample);
        EXPECT_EQ(envelope->after, 5);
    }
}

}  // namespace
