#pragma once

// The links the host refuses to follow on the way to the outputs its command line names.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "WidgetKit/Host/Commands/HostArguments.h"

namespace widgetkit {

// The host's global option that makes an extension whose sandbox is not in force a runtime error
// (exit 1).
inline constexpr std::string_view kRequireSandboxOption = "require-sandbox";

// The first symbolic link on the way to an output of `command` that another user planted in a shared
// folder (see foundation::forbiddenLinkOnPath): the folders of `--out` and `--layout`, and
// `--out-dir` itself. Absent when every output may be reached. Asked before anything is drawn, so
// that such a command fails at once; what guards the outputs is that every write opens its folder
// again under the same rule (foundation::OpenedFolder), so a link swapped in afterwards is refused too.
std::optional<std::filesystem::path> forbiddenOutputLink(const ParsedArguments& command);

// What the host says of an output it will not reach through `link`.
std::string refusedLinkMessage(const std::filesystem::path& link);

}  // namespace widgetkit
