#include "WidgetKit/Sandbox/SandboxStartup.h"

#include <algorithm>
#include <string>

#include <unistd.h>

#include "Foundation/LoadableModule.h"
#include "Foundation/UserDatabase.h"
#include "WidgetKit/Sandbox/SystemCallFilter.h"

namespace widgetkit {

std::vector<std::filesystem::path> entitlementsFilesIn(const std::filesystem::path& executableFolder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(executableFolder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".entitlements") files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::filesystem::path installedEntitlementsFolder(const std::filesystem::path& executableFolder,
                                                  std::string_view programName) {
    return executableFolder / ".." / "share" / std::filesystem::path(programName);
}

std::vector<std::filesystem::path> entitlementsFilesOf(const std::filesystem::path& executableFolder,
                                                       std::string_view programName) {
    auto files = entitlementsFilesIn(executableFolder);
    if (!files.empty() || programName.empty()) return files;
    return entitlementsFilesIn(installedEntitlementsFolder(executableFolder, programName));
}

std::vector<std::filesystem::path> entitlementsFilesOfThisExecutable() {
    const auto executable = executablePath();
    if (!executable) return {};
    return entitlementsFilesOf(executable->parent_path(), executable->filename().string());
}

namespace {

void appendMessage(SandboxOutcome& outcome, const std::string& message) {
    outcome.message = outcome.message ? *outcome.message + "; " + message : message;
}

// The system-call filter on top of what the entitlements gave.
SandboxOutcome withSystemCallFilter(SandboxOutcome outcome) {
    std::string failure;
    outcome.status.systemCallFilter = installSystemCallFilter(&failure);
    if (!outcome.status.systemCallFilter) {
        appendMessage(outcome, "system-call filter not in force: " + failure);
    }
    return outcome;
}

}  // namespace

SandboxOutcome enterSandbox(const std::filesystem::path& executableFolder, const SandboxOutput& output,
                            std::string_view programName) {
    const auto files = entitlementsFilesOf(executableFolder, programName);
    if (files.empty()) return {};
    const auto entitlements = files.size() == 1 ? SandboxEntitlements::read(files.front()) : std::nullopt;
    if (entitlements && !entitlements->appSandbox) return {};
    auto outcome = confine(sandboxPolicy(entitlements.value_or(SandboxEntitlements{true, {}}),
                                         sandboxRealHome(), executableFolder, output));
    if (!entitlements && !outcome.message) {
        outcome.message =
            (files.size() == 1 ? "entitlements unreadable (" + files.front().string() + ")"
                               : "several entitlements files in " + files.front().parent_path().string()) +
            ": sandboxed without exceptions";
    }
    return outcome;
}

std::filesystem::path sandboxRealHome() {
    return foundation::realHomeDirectory();
}

SandboxOutcome enterSandboxOfThisExecutable(const SandboxOutput& output) {
    const auto executable = executablePath();
    if (!executable) return {SandboxStatus{}, "sandbox not in force: the executable's folder is unknown"};
    return enterSandbox(executable->parent_path(), output, executable->filename().string());
}

SandboxOutcome enterExtensionSandbox(const std::filesystem::path& executableFolder,
                                     std::string_view programName) {
    return withSystemCallFilter(enterSandbox(executableFolder, SandboxOutput{}, programName));
}

SandboxOutcome enterExtensionSandbox() {
    const auto executable = executablePath();
    if (!executable) {
        return withSystemCallFilter(
            {SandboxStatus{}, "sandbox not in force: the executable's folder is unknown"});
    }
    return enterExtensionSandbox(executable->parent_path(), executable->filename().string());
}

}  // namespace widgetkit
