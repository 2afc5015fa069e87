#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "WidgetKit/Sandbox/SandboxEntitlements.h"

namespace widgetkit {

// The app sandbox, on Linux: the host confines its own process with Landlock before it answers the
// first request. Once confined the process may read only what it needs to run (its libraries, fonts,
// locale data, the user database) and the folders its entitlements except under the user's real home;
// it may write nowhere but the output it names up front. The kernel enforces this for the rest of the
// process's life, for every thread started afterwards and every child.
//
// Rules are attached to files that exist when the process is confined. A read-only exception folder
// that does not exist yet gets no rule, so reads beneath it fail exactly as they would for a missing
// file; a folder created later becomes readable to the next process, not to this one.

enum class SandboxAccess {
    read,         // read files, list folders
    readFiles,    // read files whose names are known, without listing folders
    writeFolder,  // list, and make, write, replace and remove regular files (an atomic write's needs)
    writeFile,    // rewrite an existing file in place
};

struct SandboxRule {
    SandboxAccess access;
    // Opened as any path is, symbolic links followed.
    std::filesystem::path base;
    // Empty for base itself; otherwise a relative path resolved beneath base without following any
    // symbolic link, so a link planted under the home folder cannot widen the exception.
    std::filesystem::path beneath;

    friend bool operator==(const SandboxRule&, const SandboxRule&) = default;
};

struct SandboxPolicy {
    std::vector<SandboxRule> rules;

    friend bool operator==(const SandboxPolicy&, const SandboxPolicy&) = default;
};

// Files the host writes once confined (`render --out`, `run --out-dir`). A folder may receive new
// files (written through a temporary file and a rename, or directly); a file must exist already and
// may be rewritten in place. Create or open an output before confinement when neither fits.
struct SandboxOutput {
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> files;
};

struct SandboxStatus {
    // The Landlock ABI level in force; absent when the process's files are not confined.
    std::optional<int> landlockABI;
    // Whether the system-call filter (SystemCallFilter.h) is in force.
    bool systemCallFilter = false;

    // Whether the files are confined: the filter alone leaves every file of the user open.
    bool inForce() const { return landlockABI.has_value(); }
    // "landlock-abi-7+seccomp", "landlock-abi-7", "seccomp", or "none".
    std::string description() const;

    friend bool operator==(const SandboxStatus&, const SandboxStatus&) = default;
};

struct SandboxOutcome {
    SandboxStatus status;
    // One line for the host's standard error when something went other than asked: the sandbox was
    // asked for but is not in force, or the entitlements could not be read.
    std::optional<std::string> message;
};

// What the process needs to run, read-only. Everything in it exists on a Debian system or is left
// out when missing: shared libraries and the modules loaded on demand (gconv, NSS), fontconfig's
// configuration, fonts and caches (the system's and the user's, read-only), message catalogues, and
// the user database files getpwuid_r reads. The executable's folder locates the bundle's own message
// catalogues and, unless `moduleFolder` names it, the program's modules.
std::vector<SandboxRule> runtimeRules(
    const std::filesystem::path& realHome, const std::filesystem::path& executableFolder,
    const std::optional<std::filesystem::path>& moduleFolder = std::nullopt);

// The whole policy: the runtime rules, each read-only exception under realHome, and the output. An
// exception that would climb out of the home folder, or that names the whole home, is dropped.
SandboxPolicy sandboxPolicy(const SandboxEntitlements& entitlements, const std::filesystem::path& realHome,
                            const std::filesystem::path& executableFolder, const SandboxOutput& output,
                            const std::optional<std::filesystem::path>& moduleFolder = std::nullopt);

// Confines the calling process to the policy, at the highest Landlock level both this code and the
// kernel know. Must run before any other thread is started. Without Landlock the process goes on
// unconfined and the outcome says so.
SandboxOutcome confine(const SandboxPolicy& policy);

}  // namespace widgetkit
