#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "Foundation/ExecutablePath.h"
#include "WidgetKit/Sandbox/Sandbox.h"

namespace widgetkit {

// The entitlements that travel with an executable: the files named "*.entitlements" in its folder.
std::vector<std::filesystem::path> entitlementsFilesIn(const std::filesystem::path& executableFolder);

// Where an installed program keeps its entitlements: <executableFolder>/../share/<programName>/, the
// data folder of the prefix whose bin/ holds the executable.
std::filesystem::path installedEntitlementsFolder(const std::filesystem::path& executableFolder,
                                                  std::string_view programName);

// The entitlements of the program `programName` in `executableFolder`: the files beside it (a build
// tree), else those in its installed data folder; only those beside it for an empty name.
std::vector<std::filesystem::path> entitlementsFilesOf(const std::filesystem::path& executableFolder,
                                                       std::string_view programName);

// entitlementsFilesOf for the running executable; empty when its location is unknown.
std::vector<std::filesystem::path> entitlementsFilesOfThisExecutable();

// The step at start-up: reads the one entitlements file of the executable (entitlementsFilesOf) and,
// when it asks for the app sandbox, confines the process (the exceptions resolved against the real
// home of the user database). No file asks for nothing. A file that cannot be understood, or several
// files, confine without any exception, never with more access.
SandboxOutcome enterSandbox(const std::filesystem::path& executableFolder, const SandboxOutput& output,
                            std::string_view programName = {});

// The user database's home of the real user id, else the process's home directory: the same rule by
// which the widget finds its data.
std::filesystem::path sandboxRealHome();

// The running executable, and its folder, where its entitlements travel.
using foundation::executableFolder;
using foundation::executablePath;

// enterSandbox for the running executable, `output` writable. Call once, from the process's entry,
// before any request and before any thread is started; never from a test process.
SandboxOutcome enterSandboxOfThisExecutable(const SandboxOutput& output);

// The extension's confinement, for a fresh process the host started for one pass: the entitlements
// beside the executable as enterSandbox reads them, with no output at all (the process writes
// nowhere; the host writes what it answers), then the system-call filter, which holds whatever the
// entitlements say. The message, if any, names every part that is not in force. Call once, before
// anything of the user's is read and before any thread is started.
SandboxOutcome enterExtensionSandbox(const std::filesystem::path& executableFolder,
                                     std::string_view programName = {});

// enterExtensionSandbox for the running executable; never from a test process.
SandboxOutcome enterExtensionSandbox();

}  // namespace widgetkit
