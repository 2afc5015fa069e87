// The URL schemes a bundle's information list declares: the only ones the host lets a widget link to.
#include "WidgetKit/BundleInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The body goes inside the top-level dictionary, so it must be whole key and value pairs; an empty
// one gives a valid list that declares nothing.
std::string info(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + body +
           "</dict></plist>";
}

// Schemes come out in the order they first appear: VexlaMac is lowered, the later vexlamac is then
// a repeat, and the empty string is dropped, leaving vexlamac and other. Input of the wrong shape
// yields an empty list rather than an error.
TEST(BundleInfo, DeclaredURLSchemesAreEveryTypesSchemesInLowerCaseOnce) {
    const std::string types = "<key>CFBundleURLTypes</key>";
    const struct {
        const char* why;
        std::string text;
        std::vector<std::string> schemes;
    } cases[] = {
        {"one type",
         info(types + "<array><dict><key>CFBundleURLSchemes</key><array><string>vexlamac</string>"
                      "</array></dict></array>"),
         {"vexlamac"}},
        {"several types, case and repeats",
         info(types + "<array><dict><key>CFBundleURLSchemes</key><array><string>VexlaMac</string>"
                      "<string>other</string></array></dict><dict><key>CFBundleURLSchemes</key><array>"
                      "<string>vexlamac</string><string></string></array></dict></array>"),
         {"vexlamac", "other"}},
        {"a type without schemes", info(types + "<array><dict/></array>"), {}},
        {"no types", info(""), {}},
        {"types of the wrong kind", info(types + "<string>vexlamac</string>"), {}},
        {"not a property list", "vexlamac", {}},
    };
    // Comparing whole vectors checks order and count as well as the names.
    for (const auto& c : cases) {
        EXPECT_EQ(widgetkit::declaredURLSchemes(c.text), c.schemes) << c.why;
    }
}

}  // namespace
