#include "Foundation/JSONWriter.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using foundation::JSONWriter;
using Style = JSONWriter::Style;

std::optional<std::string> written(Style style, const std::function<void(JSONWriter&)>& body) {
    JSONWriter writer(style);
    body(writer);
    return std::move(writer).finish();
}

// A laid-out tree as the layout dump prints it: lengths with at most four decimals, null where a
// length is not finite, arrays of scalars on one line.
struct Node {
    std::string type;
    std::vector<double> frame;
    std::optional<std::string> text = std::nullopt;
    std::vector<std::string> lines = {};
    double fontSize = 0;
    int lineCount = 0;
    std::optional<std::string> url = std::nullopt;
    std::vector<Node> children = {};
};

void writeLength(JSONWriter& writer, double value) {
    if (std::isfinite(value)) {
        writer.number(value, 4);
    } else {
        writer.null();
    }
}

void writeNode(JSONWriter& writer, const Node& node, const std::optional<std::string>* widgetURL) {
    writer.beginObject();
    writer.key("type");
    writer.string(node.type);
    writer.key("frame");
    writer.beginArray();
    for (const double length : node.frame) writeLength(writer, length);
    writer.endArray();
    if (node.text) {
        writer.key("text");
        writer.string(*node.text);
        writer.key("lines");
        writer.beginArray();
        for (const std::string& line : node.lines) writer.string(line);
        writer.endArray();
        writer.key("fontSize");
        writeLength(writer, node.fontSize);
        writer.key("lineCount");
        writer.integer(node.lineCount);
        writer.key("truncated");
        writer.boolean(false);
    }
    if (node.url) {
        writer.key("url");
        writer.string(*node.url);
    }
    if (widgetURL != nullptr) {
        writer.key("widgetURL");
        if (*widgetURL) {
            writer.string(**widgetURL);
        } else {
            writer.null();
        }
    }
    if (!node.children.empty()) {
        writer.key("children");
        writer.beginArray();
        for (const Node& child : node.children) writeNode(writer, child, nullptr);
        writer.endArray();
    }
    writer.endObject();
}

TEST(JSONWriter, PrettyFormReproducesTheLayoutDump) {
    // A fragment of a laid-out column as the layout dump prints it today, byte for byte.
    const Node image{.type = "Image", .frame = {16, 16.6875, 9.625, 9.625}};
    const Node label{.type = "Text",
                     .frame = {29.625, 16, 27.5, 11.00001},
                     .text = "Label \"quoted\"",
                     .lines = {"Label \"quoted\""},
                     .fontSize = 11,
                     .lineCount = 1};
    const Node empty{
        .type = "Text", .frame = {0, -0.00001, 0, 0}, .text = "", .fontSize = 29.699999999999999};
    const Node link{.type = "Link",
                    .frame = {1e21, 0.33333333, std::numeric_limits<double>::infinity(), 2},
                    .url = "app://open?a=1&b=/2"};
    const Node root{.type = "HStack", .frame = {16, 16, 41.125, 11}, .children = {image, label, empty, link}};
    const std::optional<std::string> widgetURL = "app://open";
    JSONWriter writer(Style::pretty);
    writeNode(writer, root, &widgetURL);
    EXPECT_EQ(std::move(writer).finish(), R"({
  "type": "HStack",
  "frame": [16, 16, 41.125, 11],
  "widgetURL": "app://open",
  "children": [
    {
      "type": "Image",
      "frame": [16, 16.6875, 9.625, 9.625]
    },
    {
      "type": "Text",
      "frame": [29.625, 16, 27.5, 11],
      "text": "Label \"quoted\"",
      "lines": ["Label \"quoted\""],
      "fontSize": 11,
      "lineCount": 1,
      "truncated": false
    },
    {
      "type": "Text",
      "frame": [0, 0, 0, 0],
      "text": "",
      "lines": [],
      "fontSize": 29.7,
      "lineCount": 0,
      "truncated": false
    },
    {
      "type": "Link",
      "frame": [1000000000000000131072, 0.3333, null, 2],
      "url": "app://open?a=1&b=/2"
    }
  ]
})");
}

TEST(JSONWriter, CompactFormReproducesTheHostsDescription) {
    // The describe command's object as the host prints it today, sandbox last.
    const auto json = written(Style::compact, [](JSONWriter& writer) {
        writer.beginObject();
        writer.key("kind");
        writer.string("ClockWidget");
        writer.key("displayName");
        writer.string("Clock");
        writer.key("description");
        writer.string("Your machine's time, in \"big\" digits.");
        writer.key("supportedFamilies");
        writer.beginArray();
        writer.string("systemSmall");
        writer.string("systemMedium");
        writer.endArray();
        writer.key("sandbox");
        writer.string("landlock-abi-7");
        writer.endObject();
    });
    EXPECT_EQ(json, R"({"kind":"ClockWidget","displayName":"Clock",)"
                    R"("description":"Your machine's time, in \"big\" digits.",)"
                    R"("supportedFamilies":["systemSmall","systemMedium"],"sandbox":"landlock-abi-7"})");

    // A timeline: entries encoded elsewhere go in whole.
    const auto timeline = written(Style::compact, [](JSONWriter& writer) {
        writer.beginObject();
        writer.key("entries");
        writer.beginArray();
        writer.rawValue(R"({"date":"2024-05-01T09:30:00.000Z","snapshot":null})");
        writer.rawValue(" {\"date\":\"2024-05-01T10:00:00.000Z\",\"snapshot\":{\"a\":[1,2]}}\n");
        writer.endArray();
        writer.key("policy");
        writer.beginObject();
        writer.key("after");
        writer.string("2024-05-01T10:30:00.000Z");
        writer.endObject();
        writer.endObject();
    });
    EXPECT_EQ(timeline, R"({"entries":[{"date":"2024-05-01T09:30:00.000Z","snapshot":null},)"
                        R"({"date":"2024-05-01T10:00:00.000Z","snapshot":{"a":[1,2]}}],)"
                        R"("policy":{"after":"2024-05-01T10:30:00.000Z"}})");
}

TEST(JSONWriter, WritesEveryKindOfValue) {
    struct Case {
        const char* name;
        std::function<void(JSONWriter&)> body;
        const char* compact;
        const char* pretty;
    };
    const std::vector<Case> cases = {
        {"scalars at the top", [](JSONWriter& w) { w.integer(-9223372036854775807 - 1); },
         "-9223372036854775808", "-9223372036854775808"},
        {"unsigned", [](JSONWriter& w) { w.integer(std::numeric_limits<std::uint64_t>::max()); },
         "18446744073709551615", "18446744073709551615"},
        {"small integers",
         [](JSONWriter& w) {
             w.beginArray();
             w.integer(std::int8_t{-128});
             w.integer(std::uint16_t{65535});
             w.endArray();
         },
         "[-128,65535]", "[-128, 65535]"},
        {"shortest doubles",
         [](JSONWriter& w) {
             w.beginArray();
             for (const double value : {0.1, 1e100, -0.0, 5e-324, 92.0}) w.number(value);
             w.endArray();
         },
         "[0.1,1e+100,-0,5e-324,92]", "[0.1, 1e+100, -0, 5e-324, 92]"},
        {"rounded doubles",
         [](JSONWriter& w) {
             w.beginArray();
             w.number(2.5, 0);
             w.number(-1.23456, 2);
             w.number(-0.004, 2);
             w.number(0.1, 40);  // held to 17 decimals
             w.endArray();
         },
         "[3,-1.23,0,0.10000000000000001]", "[3, -1.23, 0, 0.10000000000000001]"},
        {"literals",
         [](JSONWriter& w) {
             w.beginArray();
             w.boolean(true);
             w.boolean(false);
             w.null();
             w.endArray();
         },
         "[true,false,null]", "[true, false, null]"},
        {"empty containers",
         [](JSONWriter& w) {
             w.beginObject();
             w.key("o");
             w.beginObject();
             w.endObject();
             w.key("a");
             w.beginArray();
             w.endArray();
             w.endObject();
         },
         R"({"o":{},"a":[]})", "{\n  \"o\": {},\n  \"a\": []\n}"},
        {"an array of arrays breaks lines; the inner ones do not",
         [](JSONWriter& w) {
             w.beginArray();
             for (int i = 0; i < 2; ++i) {
                 w.beginArray();
                 w.integer(i);
                 w.integer(i + 1);
                 w.endArray();
             }
             w.endArray();
         },
         "[[0,1],[1,2]]", "[\n  [0, 1],\n  [1, 2]\n]"},
        {"everything inside a one-line array stays on the line",
         [](JSONWriter& w) {
             w.beginArray();
             w.integer(1);
             w.beginObject();
             w.key("a");
             w.beginArray();
             w.beginObject();
             w.endObject();
             w.endArray();
             w.key("b");
             w.null();
             w.endObject();
             w.endArray();
         },
         R"([1,{"a":[{}],"b":null}])", R"([1, {"a": [{}], "b": null}])"},
        {"escapes as RFC 8259 asks and no more",
         [](JSONWriter& w) {
             constexpr char kText[] = "\"\\/\b\f\n\r\t\x01\x1f\x7f\0 é✓";
             w.string(std::string(kText, sizeof kText - 1));
         },
         "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000 é✓\"",
         "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000 é✓\""},
        {"keys are escaped too",
         [](JSONWriter& w) {
             w.beginObject();
             w.key("a\"b\n");
             w.integer(1);
             w.endObject();
         },
         "{\"a\\\"b\\n\":1}", "{\n  \"a\\\"b\\n\": 1\n}"},
        {"a raw value at the top", [](JSONWriter& w) { w.rawValue("  [1, 2]  "); }, "[1, 2]", "[1, 2]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(Style::compact, c.body), c.compact) << c.name;
        EXPECT_EQ(written(Style::pretty, c.body), c.pretty) << c.name;
    }
}

TEST(JSONWriter, FailsAsAWholeOnWhatIsNoJSON) {
    struct Case {
        const char* name;
        std::function<void(JSONWriter&)> body;
    };
    const std::vector<Case> cases = {
        {"nothing written", [](JSONWriter&) {}},
        {"an open object", [](JSONWriter& w) { w.beginObject(); }},
        {"a key without its value",
         [](JSONWriter& w) {
             w.beginObject();
             w.key("a");
             w.endObject();
         }},
        {"a value without its key",
         [](JSONWriter& w) {
             w.beginObject();
             w.integer(1);
             w.endObject();
         }},
        {"two keys in a row",
         [](JSONWriter& w) {
             w.beginObject();
             w.key("a");
             w.key("b");
             w.integer(1);
             w.endObject();
         }},
        {"a key in an array",
         [](JSONWriter& w) {
             w.beginArray();
             w.key("a");
             w.endArray();
         }},
        {"a key at the top", [](JSONWriter& w) { w.key("a"); }},
        {"a close that does not match",
         [](JSONWriter& w) {
             w.beginArray();
             w.endObject();
         }},
        {"a close with nothing open", [](JSONWriter& w) { w.endArray(); }},
        {"two values at the top",
         [](JSONWriter& w) {
             w.integer(1);
             w.integer(2);
         }},
        {"a value after a closed container",
         [](JSONWriter& w) {
             w.beginArray();
             w.endArray();
             w.null();
         }},
        {"a string that is not UTF-8", [](JSONWriter& w) { w.string("\xC3\x28"); }},
        {"a key that is not UTF-8",
         [](JSONWriter& w) {
             w.beginObject();
             w.key("\xED\xA0\x80");  // a surrogate
             w.integer(1);
             w.endObject();
         }},
        {"infinity", [](JSONWriter& w) { w.number(std::numeric_limits<double>::infinity()); }},
        {"NaN", [](JSONWriter& w) { w.number(std::nan(""), 4); }},
        {"a raw value that is no JSON",
         [](JSONWriter& w) {
             w.beginArray();
             w.rawValue("{\"a\":");
             w.endArray();
         }},
        {"two raw values in one", [](JSONWriter& w) { w.rawValue("1 2"); }},
        {"an empty raw value", [](JSONWriter& w) { w.rawValue(""); }},
        {"failed by the caller",
         [](JSONWriter& w) {
             w.integer(1);
             w.fail();
         }},
        {"writes after a failure are ignored",
         [](JSONWriter& w) {
             w.beginArray();
             w.string("\xFF");
             w.endArray();
         }},
    };
    for (const Case& c : cases) {
        for (const Style style : {Style::compact, Style::pretty}) {
            JSONWriter writer(style);
            c.body(writer);
            EXPECT_EQ(std::move(writer).finish(), std::nullopt) << c.name;
        }
    }
}

}  // namespace
