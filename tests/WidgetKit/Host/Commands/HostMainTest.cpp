/*
 * Checks that the program name is what follows argv[0]'s last slash, or "widget-host" without
 * arguments.
 */
#include "WidgetKit/Host/Commands/HostMain.h"

#include <gtest/gtest.h>

namespace widgetkit {
namespace {

TEST(Host, ProgramNameIsTheLastPathComponent) {
    char first[] = "/usr/local/bin/some-host";
    char* argv[] = {first, nullptr};
    EXPECT_EQ(programName(1, argv), "some-host");
    EXPECT_EQ(programName(0, nullptr), "widget-host");
}

}  // namespace
}  // namespace widgetkit
