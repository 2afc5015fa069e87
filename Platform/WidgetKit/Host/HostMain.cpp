#include "WidgetKit/Host/HostMain.h"

#include <clocale>
#include <csignal>
#include <string_view>
#include <utility>
#include <variant>

#include "WidgetKit/Host/CommandContext.h"
#include "WidgetKit/Host/CommandDispatcher.h"
#include "WidgetKit/Host/HostConfinement.h"
#include "WidgetKit/Host/HostInputs.h"
#include "WidgetKit/Host/HostOutput.h"
#include "WidgetKit/WidgetBundle.h"

namespace widgetkit {

namespace {

void prepareProcess() {
    // Messages follow the user's language, but numbers written for machines (JSON, the PDF's and
    // SVG's coordinates, the figures in messages) never take a decimal comma from the locale.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // A reader that goes away (a closed pipe) is an output error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

// The context a well-formed command runs in once the process is confined, or the status the process
// ends with. Nothing is read, made or confined for a command that is misused.
HostResult<CommandContext> confinedContext(const CommandContext& unconfined, const ParsedArguments& command) {
    // 1. Every usage error of the command, before anything is done.
    if (const HostStatus status = checkCommandUsage(unconfined, command); status != HostStatus::success) {
        return status;
    }
    // 2. No output reached through another user's link in a shared folder.
    if (const auto link = forbiddenOutputLink(command)) {
        return unconfined.runtimeError("will not follow the link '" + link->string() +
                                       "': another user owns it, in a folder anyone may write to");
    }
    // 3. The files the sandbox will not let the command open, read while they can be.
    HostInputs inputs = readInputs(command);
    // 4. The sandbox the entitlements ask for, with the command's outputs writable.
    const SandboxOutcome sandbox = confineHostProcess(command);
    if (sandbox.message) {
        unconfined.note(*sandbox.message);
    }
    if (command.flag(kRequireSandboxOption) && !sandbox.status.inForce()) {
        return unconfined.runtimeError("the sandbox is required but not in force");
    }
    return unconfined.confined(sandbox.status, std::move(inputs));
}

int exitStatus(HostStatus status) {
    return static_cast<int>(status);
}

}  // namespace

std::string programName(int argc, char** argv) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') {
        return "widget-host";
    }
    const std::string_view path(argv[0]);
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

int runWidgetHost(WidgetBundleContent bundle, int argc, char** argv) {
    prepareProcess();
    StandardHostOutput output;
    const CommandContext unconfined(std::move(bundle), programName(argc, argv), output);
    // The command line, parsed once. Help and usage errors need no sandbox.
    const ParsedCommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    const auto* command = std::get_if<ParsedArguments>(&commandLine);
    if (command == nullptr || command->help) {
        return exitStatus(dispatchCommand(unconfined, commandLine));
    }
    // Confine before the first request, once the command line says what the command will write.
    const HostResult<CommandContext> confined = confinedContext(unconfined, *command);
    if (const auto* status = std::get_if<HostStatus>(&confined)) {
        return exitStatus(*status);
    }
    return exitStatus(dispatchCommand(std::get<CommandContext>(confined), commandLine));
}

}  // namespace widgetkit
