#include "WidgetKit/Sandbox/SandboxStartup.h"

#include <string>

#include "Foundation/UserDatabase.h"
#include "WidgetKit/Sandbox/Landlock.h"
#include "WidgetKit/Sandbox/SignedEntitlements.h"
#include "WidgetKit/Sandbox/SystemCallFilter.h"

namespace widgetkit {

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

std::filesystem::path sandboxRealHome() {
    return foundation::realHomeDirectory();
}

SandboxOutcome enterExtensionSandbox(const SandboxEntitlements& entitlements, const ExtensionFiles& files) {
    // A kernel without Landlock is said once by the host, not by every extension it starts.
    if (!entitlements.appSandbox || !landlock::kernelABI()) return withSystemCallFilter({});
    return withSystemCallFilter(confine(sandboxPolicy(entitlements, sandboxRealHome(), files.executableFolder,
                                                      SandboxOutput{}, files.moduleFolder)));
}

SandboxOutcome enterExtensionSandbox(const std::optional<std::filesystem::path>& moduleFolder) {
    const auto folder = executableFolder();
    if (!folder) {
        return withSystemCallFilter(
            {SandboxStatus{}, "sandbox not in force: the executable's folder is unknown"});
    }
    return enterExtensionSandbox(signedEntitlements(), ExtensionFiles{*folder, moduleFolder});
}

}  // namespace widgetkit
