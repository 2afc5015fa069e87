#pragma once

// The host's entry point, `runWidgetHost` (declared in WidgetKit/WidgetBundle.h), and what it reads of
// the process's own command line.

#include <string>
#include <vector>

namespace widgetkit {

// The last component of argv[0], the name the user typed.
std::string programName(int argc, char** argv);

// The command line without the program name.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace widgetkit
