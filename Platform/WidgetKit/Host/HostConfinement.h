#pragma once

// What the host's command line means for the sandbox: the output a command may write once confined,
// the links it refuses to follow on the way there, and the confinement itself.

#include <filesystem>
#include <optional>
#include <string_view>

#include "WidgetKit/Host/HostArguments.h"
#include "WidgetKit/Sandbox/Sandbox.h"

namespace widgetkit {

// The host's global option that turns "sandbox not in force" into a runtime error (exit 1).
inline constexpr std::string_view kRequireSandboxOption = "require-sandbox";

// What a command will write once confined, from its command line: the folder of `--out FILE` and of
// `--layout FILE` (renders are written through a temporary file beside the target, then renamed), and
// `--out-dir DIR` itself, made first when missing. "-" (standard output) needs nothing. Relative paths
// are taken from workingFolder.
SandboxOutput sandboxOutput(const ParsedArguments& command, const std::filesystem::path& workingFolder);

// The first symbolic link on the way to an output of `command` that another user planted in a shared
// folder (see foundation::forbiddenLinkOnPath): the folders of `--out` and `--layout`, and
// `--out-dir` itself. Absent when every output may be reached.
std::optional<std::filesystem::path> forbiddenOutputLink(const ParsedArguments& command);

// Confines the host process for `command`, as its entitlements ask. Call once, from the process's entry,
// before any request and before any thread is started; never from a test process.
SandboxOutcome confineHostProcess(const ParsedArguments& command);

}  // namespace widgetkit
