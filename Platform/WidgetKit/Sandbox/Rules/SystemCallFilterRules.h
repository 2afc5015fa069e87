#pragma once

#include <optional>
#include <string>
#include <vector>

#include <linux/filter.h>

namespace widgetkit {

// The extension's system-call filter, compiled from its table of refused calls by libseccomp into
// the program the kernel runs (for the native architecture). The build compiles it once
// (CompileSystemCallFilter) and builds the program into the executable, so that the extension
// neither loads libseccomp nor compiles the filter at every start. Absent, with the reason in
// *failure, when libseccomp cannot make it.
std::optional<std::vector<sock_filter>> compiledSystemCallFilter(std::string* failure);

}  // namespace widgetkit
