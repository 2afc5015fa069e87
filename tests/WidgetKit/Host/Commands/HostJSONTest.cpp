/*
 * Checks that jsonString quotes and escapes text, and gives no value for invalid UTF-8.
 */
#include "WidgetKit/Host/Commands/HostJSON.h"

#include <gtest/gtest.h>

namespace widgetkit {
namespace {

TEST(HostJSON, StringsAreEscapedAndInvalidTextRefused) {
    EXPECT_EQ(jsonString("Mac \"Health\"\n"), R"("Mac \"Health\"\n")");
    EXPECT_EQ(jsonString("\xff"), std::nullopt);
}

}  // namespace
}  // namespace widgetkit
