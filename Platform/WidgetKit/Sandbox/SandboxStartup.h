#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "Foundation/ExecutablePath.h"
#include "WidgetKit/Sandbox/Sandbox.h"
#include "WidgetKit/Sandbox/SandboxEntitlements.h"

namespace widgetkit {

// The user database's home of the real user id, else the process's home directory: the same rule by
// which the widget finds its data.
std::filesystem::path sandboxRealHome();

// The running executable, and its folder, where its message catalogues travel.
using foundation::executableFolder;
using foundation::executablePath;

// Where the extension's own files are, beyond the system's: the executable's folder (its message
// catalogues) and the folder its modules are loaded from, which the host may have opened for it
// before the program's files were replaced (a "/proc/self/fd/N" path then).
struct ExtensionFiles {
    std::filesystem::path executableFolder;
    std::optional<std::filesystem::path> moduleFolder;
};

// The extension's confinement, for a fresh process the host started for one pass: the entitlements
// given (asking for the app sandbox, Landlock with their read-only exceptions resolved against the
// real home; else none), with no output at all (the process writes nowhere; the host writes what
// it answers), then the system-call filter, which holds whatever the entitlements say. The message,
// if any, names every part that is not in force, except a kernel without Landlock, which the host
// reports once for all its extensions. Call once, before anything of the user's is read and before
// any thread is started.
SandboxOutcome enterExtensionSandbox(const SandboxEntitlements& entitlements, const ExtensionFiles& files);

// enterExtensionSandbox with the entitlements signed into this program; never from a test process.
SandboxOutcome enterExtensionSandbox(const std::optional<std::filesystem::path>& moduleFolder);

}  // namespace widgetkit
