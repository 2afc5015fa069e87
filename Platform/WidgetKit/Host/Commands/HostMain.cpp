#include "WidgetKit/Host/Commands/HostMain.h"

#include <atomic>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "WidgetKit/Extension/ExtensionService.h"
#include "WidgetKit/Host/Client/ExtensionProcess.h"
#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/Host/Commands/CommandDispatcher.h"
#include "WidgetKit/Host/Commands/HostInputs.h"
#include "WidgetKit/Host/Commands/HostOutput.h"
#include "WidgetKit/Host/Commands/OutputLinks.h"
#include "WidgetKit/Host/FontCaches/FontCaches.h"
#include "WidgetKit/Sandbox/Landlock.h"
#include "WidgetKit/Sandbox/SignedEntitlements.h"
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

// What to tell the user when the extension cannot confine its files: absent when it can, or when the
// program carries no entitlements asking it to.
std::optional<std::string> missingSandboxNote() {
    if (!signedEntitlements().appSandbox || landlock::kernelABI()) return std::nullopt;
    return "sandbox not in force: this kernel offers no Landlock, so the widget runs without its file "
           "confinement";
}

// The context a well-formed command runs in, or the status the process ends with. Nothing is read,
// made or started for a command that is misused.
HostResult<CommandContext> commandContext(const CommandContext& base, const ParsedArguments& command) {
    // 1. Every usage error of the command, before anything is done.
    if (const HostStatus status = checkCommandUsage(base, command); status != HostStatus::success) {
        return status;
    }
    // 2. No output reached through another user's link in a shared folder.
    if (const auto link = forbiddenOutputLink(command)) {
        return base.runtimeError(refusedLinkMessage(*link));
    }
    // 3. The files the command names, read by the host: the extension cannot open them. Everything
    //    of the user's the widget reads is read by the extension, confined in a process of its own.
    HostInputs inputs = readInputs(command);
    const bool requireSandbox = command.flag(kRequireSandboxOption);
    const std::string& program = base.programName();
    // A kernel without Landlock leaves the extension without its file confinement: said once for
    // the command, when its first extension starts, not by every extension of a loop. The program
    // is opened once, here, so that every extension of the command is the program that started.
    auto told = std::make_shared<std::atomic<bool>>(false);
    HostOutput* output = &base.output();
    const std::shared_ptr<const ExtensionProgram> extension = ExtensionProgram::thisExecutable();
    return base.with(std::move(inputs), [program, requireSandbox, told, output, extension] {
        if (!told->exchange(true)) {
            if (const auto note = missingSandboxNote()) output->error(program + ": " + *note + '\n');
        }
        // The confined extension cannot write the caches of fonts the user added: the host does.
        if (const auto failure = refreshUserFontCaches(program)) {
            output->error(program + ": " + *failure + '\n');
        }
        return startChildExtension(*extension, program, requireSandbox, [output](std::string_view line) {
            output->error(std::string(line) + '\n');
        });
    });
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
    // Started again by a host, as its extension.
    if (argc >= 2 && argv[1] == kExtensionArgument) {
        const bool requireSandbox = argc >= 3 && argv[2] == kRequireSandboxArgument;
        return serveExtension(bundle, programName(argc, argv), requireSandbox);
    }
    StandardHostOutput output;
    const CommandContext base(std::move(bundle), programName(argc, argv), output);
    // The command line, parsed once. Help and usage errors need no sandbox.
    const ParsedCommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    const auto* command = std::get_if<ParsedArguments>(&commandLine);
    if (command == nullptr || command->help || command->version) {
        return exitStatus(dispatchCommand(base, commandLine));
    }
    const HostResult<CommandContext> context = commandContext(base, *command);
    if (const auto* status = std::get_if<HostStatus>(&context)) {
        return exitStatus(*status);
    }
    return exitStatus(dispatchCommand(std::get<CommandContext>(context), commandLine));
}

}  // namespace widgetkit
