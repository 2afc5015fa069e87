#pragma once

// How the host starts this program as its extension, known to both sides: the argument, and the
// descriptors the child finds its host's socket and the module folder on.

#include <string_view>

namespace widgetkit {

// The argument that starts this program as an extension, serving the host on descriptor
// kExtensionDescriptor. Not a command: it is not listed, and it refuses to run without a host.
inline constexpr std::string_view kExtensionArgument = "--widget-extension";
// With it, an extension whose sandbox is not in force refuses every request.
inline constexpr std::string_view kRequireSandboxArgument = "--require-sandbox";
inline constexpr int kExtensionDescriptor = 3;
// The folder of the program's modules, opened by the host when it started (see ExtensionProgram).
inline constexpr int kModuleFolderDescriptor = 4;

}  // namespace widgetkit
