#include "Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using foundation::PropertyList;

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

TEST(PropertyListTest, ReadsAnEntitlementsDocument) {
    const auto list = PropertyList::parse(wrap(R"(<!-- Widgets run sandboxed. -->
<dict>
	<key>com.apple.security.app-sandbox</key>
	<true/>
	<key>com.apple.security.temporary-exception.files.home-relative-path.read-only</key>
	<array>
		<string>/Library/Application Support/Vexla/</string>
	</array>
	<key>other</key><false/>
	<key>count</key><integer>-42</integer>
</dict>)"));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->valueForKey("com.apple.security.app-sandbox")->boolValue(), true);
    EXPECT_EQ(list->valueForKey("other")->boolValue(), false);
    EXPECT_EQ(list->valueForKey("count")->integerValue(), -42);
    const auto paths =
        list->valueForKey("com.apple.security.temporary-exception.files.home-relative-path.read-only");
    ASSERT_TRUE(paths.has_value());
    ASSERT_TRUE(paths->arrayValue().has_value());
    ASSERT_EQ(paths->arrayValue()->size(), 1u);
    EXPECT_EQ(paths->arrayValue()->front().stringValue(), "/Library/Application Support/Vexla/");
    EXPECT_EQ(list->valueForKey("missing"), std::nullopt);
    EXPECT_EQ(list->valueForKey("count")->stringValue(), std::nullopt);  // no coercion between types
}

TEST(PropertyListTest, DecodesTextLikeXML) {
    const struct {
        const char* body;
        const char* expected;
    } cases[] = {
        {"<string>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</string>", "a & b <c> \"d\" 'e'"},
        {"<string>&#65;&#x42;&#x20AC;&#x1F600;</string>", "AB\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"<string><![CDATA[<raw> & stuff]]></string>", "<raw> & stuff"},
        {"<string>a<!-- hidden -->b</string>", "ab"},
        {"<string>line\r\nbreak\rend</string>", "line\nbreak\nend"},
        {"<string/>", ""},
        {"<string></string>", ""},
        {"<string>\xC3\xA9t\xC3\xA9</string>", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases) {
        const auto list = PropertyList::parse(wrap(c.body));
        ASSERT_TRUE(list.has_value()) << c.body;
        EXPECT_EQ(list->stringValue(), c.expected) << c.body;
    }
}

TEST(PropertyListTest, ReadsScalarsAndEmptyContainers) {
    EXPECT_EQ(PropertyList::parse(wrap("<integer>9223372036854775807</integer>"))->integerValue(),
              INT64_C(9223372036854775807));
    EXPECT_EQ(PropertyList::parse(wrap("<integer>-9223372036854775808</integer>"))->integerValue(),
              INT64_MIN);
    EXPECT_EQ(PropertyList::parse(wrap("<integer> +7 </integer>"))->integerValue(), 7);
    EXPECT_EQ(PropertyList::parse(wrap("<true></true>"))->boolValue(), true);
    EXPECT_EQ(PropertyList::parse(wrap("<dict/>"))->dictionaryValue(), PropertyList::Dictionary{});
    EXPECT_EQ(PropertyList::parse(wrap("<array></array>"))->arrayValue(), PropertyList::Array{});
    // The bare minimum: no declaration, no doctype, byte-order mark allowed.
    EXPECT_EQ(PropertyList::parse("\xEF\xBB\xBF<plist><false/></plist>")->boolValue(), false);
}

TEST(PropertyListTest, RejectsEveryMalformedOrUnsupportedDocument) {
    const std::string deep = std::string(100, '[');
    std::string nested;
    for (int i = 0; i < 10000; ++i) nested += "<array>";
    const std::string tooDeep = wrap(nested);
    const struct {
        const char* why;
        std::string document;
    } cases[] = {
        {"empty", ""},
        {"no root", "<?xml version=\"1.0\"?>"},
        {"empty root", "<plist/>"},
        {"root without value", "<plist></plist>"},
        {"two values", wrap("<true/><false/>")},
        {"unclosed root", "<plist><true/>"},
        {"text after root", wrap("<true/>") + "junk"},
        {"second root", wrap("<true/>") + "<plist><true/></plist>"},
        {"unknown element", wrap("<real>1.5</real>")},
        {"date element", wrap("<date>2024-05-01T09:30:00Z</date>")},
        {"data element", wrap("<data>AAAA</data>")},
        {"wrong case", wrap("<True/>")},
        {"attribute on value", wrap("<string id=\"x\">a</string>")},
        {"unknown root attribute", "<plist foo=\"1\"><true/></plist>"},
        {"mismatched close", wrap("<string>a</key>")},
        {"unclosed string", wrap("<string>abc")},
        {"child inside string", wrap("<string>a<b/></string>")},
        {"text in dict", wrap("<dict>text<key>a</key><true/></dict>")},
        {"text in array", wrap("<array>text</array>")},
        {"value without key", wrap("<dict><true/></dict>")},
        {"key without value", wrap("<dict><key>a</key></dict>")},
        {"repeated key", wrap("<dict><key>a</key><true/><key>a</key><false/></dict>")},
        {"key outside dict", wrap("<key>a</key>")},
        {"content in true", wrap("<true>yes</true>")},
        {"integer fraction", wrap("<integer>1.0</integer>")},
        {"integer empty", wrap("<integer/>")},
        {"integer overflow", wrap("<integer>9223372036854775808</integer>")},
        {"integer double sign", wrap("<integer>+-1</integer>")},
        {"integer hex", wrap("<integer>0x10</integer>")},
        {"unknown entity", wrap("<string>&nbsp;</string>")},
        {"bare ampersand", wrap("<string>a & b</string>")},
        {"unterminated reference", wrap("<string>&amp</string>")},
        {"reference to NUL", wrap("<string>&#0;</string>")},
        {"reference to surrogate", wrap("<string>&#xD800;</string>")},
        {"reference out of range", wrap("<string>&#x110000;</string>")},
        {"invalid UTF-8", wrap("<string>\xFF</string>")},
        {"overlong UTF-8", wrap("<string>\xC0\xAF</string>")},
        {"encoded surrogate", wrap("<string>\xED\xA0\x80</string>")},
        {"truncated UTF-8", wrap("<string>\xE2\x82</string>")},
        {"control character", wrap("<string>a\x01</string>")},
        {"NUL byte", wrap(std::string("<string>a") + '\0' + "b</string>")},
        {"internal DTD subset", "<!DOCTYPE plist [<!ENTITY x \"y\">]><plist><string>&x;</string></plist>"},
        {"unterminated comment", wrap("<!-- open <true/>")},
        {"double hyphen in comment", wrap("<!-- a -- b --><true/>")},
        {"unterminated CDATA", wrap("<string><![CDATA[abc</string>")},
        {"nested ten thousand deep", tooDeep},
        {"brackets", deep},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PropertyList::parse(c.document), std::nullopt) << c.why;
    }
}

}  // namespace
