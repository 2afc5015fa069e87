/*
 * Holds the table of the host's commands and turns one command line into a call of a row's
 * function. The parser, the help texts and the lookups read the same table, so a row added there
 * is parsed, listed and dispatched without further wiring. Control runs from parseCommandLine,
 * which also rewrites `help` into --help, through the optional checkCommandUsage to
 * dispatchCommand. Parsing reports nothing itself: a usage error travels inside the
 * ParsedCommandLine until dispatchCommand prints it.
 */
#include "WidgetKit/Host/Commands/CommandDispatcher.h"

#include <string>
#include <vector>

#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/OutputLinks.h"

namespace widgetkit {

namespace {

// A linear search by exact name. The pointer leads into the static table of hostCommands(), so
// callers may keep it; null means that no row has the name, which includes the empty name of a
// command line without a command.
const Command* commandNamed(std::string_view name) {
    for (const Command& command : hostCommands()) {
        if (command.syntax.name == name) {
            return &command;
        }
    }
    return nullptr;
}

constexpr std::string_view kHelpCommand = "help";

CommandSyntax helpSyntax() {
    return {kHelpCommand,
            "Print the commands, or one command's usage and options (the same as COMMAND --help).",
            {},
            {{"COMMAND", "the command to explain"}}};
}

HostStatus printHelp(const CommandContext& context, const ParsedArguments& arguments) {
    const std::string command = arguments.operands.empty() ? std::string() : arguments.operands.front();
    return context.print(
        usageText(context.programName(), hostCommandSyntaxes(), hostGlobalOptions(), command));
}

// `help [COMMAND]` read as `[COMMAND] --help`, so that it needs no more than --help does; a COMMAND
// that is none is a usage error, as it is in front of --help.
ParsedCommandLine helpAsOption(ParsedArguments parsed) {
    // `help --help` is help's own.
    if (parsed.command != kHelpCommand || (parsed.help && parsed.operands.empty())) return parsed;
    std::string command = parsed.operands.empty() ? std::string() : parsed.operands.front();
    // Checked here because a command with its help flag set is printed by dispatchCommand without
    // a lookup. An empty name passes, since plain `help` asks for the whole list.
    if (!command.empty() && commandNamed(command) == nullptr) {
        std::vector<std::string_view> names;
        for (const Command& known : hostCommands()) names.push_back(known.syntax.name);
        // The closest name is copied into the message; without one the message ends after the
        // quoted name.
        const std::optional<std::string_view> closest = closestName(command, names);
        return UsageError{"unknown command '" + command + "'" +
                              (closest ? "; did you mean '" + std::string(*closest) + "'?" : std::string()),
                          {}};
    }
    // `help render` leaves here as command "render" with help set and no operands, and plain
    // `help` as an empty command with help set, just like `render --help` and `--help`.
    parsed.command = std::move(command);
    parsed.operands.clear();
    parsed.help = true;
    return parsed;
}

}  // namespace

// Built on the first call and constant from then on, which keeps the returned span and pointers to
// its rows valid. Rows with two members leave checkUsage null.
std::span<const Command> hostCommands() {
    static const std::vector<Command> table{
        {describeSyntax(), &describeWidget},
        {placeholderSyntax(), &printPlaceholder},
        {snapshotSyntax(), &printSnapshot},
        {timelineSyntax(), &printTimeline},
        {renderSyntax(), &renderPicture, &checkRenderUsage},
        {clickSyntax(), &printClickedURL, &checkClickUsage},
        {runSyntax(), &hostLoop, &checkHostLoopUsage},
        {showSyntax(), &showWidget, &checkShowUsage},
        {reloadSyntax(), &requestReload},
        {checkSyntax(), &checkRecordFile},
        {gallerySyntax(), &writeGallery, &checkGalleryUsage},
        {helpSyntax(), &printHelp},
    };
    return table;
}

std::vector<CommandSyntax> hostCommandSyntaxes() {
    std::vector<CommandSyntax> syntaxes;
    for (const Command& command : hostCommands()) {
        syntaxes.push_back(command.syntax);
    }
    return syntaxes;
}

std::span<const OptionSyntax> hostGlobalOptions() {
    static const std::vector<OptionSyntax> options{
        {kRequireSandboxOption, {}, {}, "exit with status 1 unless the sandbox is in force"}};
    return options;
}

ParsedCommandLine parseCommandLine(std::span<const std::string> arguments) {
    ParsedCommandLine parsed = parseHostArguments(arguments, hostCommandSyntaxes(), hostGlobalOptions());
    // Only a successful parse is rewritten; a UsageError is handed on unchanged.
    if (auto* command = std::get_if<ParsedArguments>(&parsed)) return helpAsOption(std::move(*command));
    return parsed;
}

HostStatus checkCommandUsage(const CommandContext& context, const ParsedArguments& command) {
    const Command* found = commandNamed(command.command);
    // An unknown command also counts as success here, because dispatchCommand is the one to report
    // it; otherwise the user would read the message twice.
    if (found == nullptr || found->checkUsage == nullptr) {
        return HostStatus::success;
    }
    // The context is named after the command first, so that a usage error points to that command's
    // own help.
    return found->checkUsage(context.forCommand(command.command), command);
}

std::string_view hostVersion() {
    return WIDGET_HOST_VERSION;
}

HostStatus dispatchCommand(const CommandContext& context, const ParsedCommandLine& commandLine) {
    // The error has to be ruled out first: std::get below throws when the variant holds a
    // UsageError.
    if (const auto* error = std::get_if<UsageError>(&commandLine)) {
        return context.forCommand(error->command).usageError(error->message);
    }
    const ParsedArguments& command = std::get<ParsedArguments>(commandLine);
    // Help comes before the version and before the lookup, so it wins when both flags are set, and
    // neither flag needs a command to be named.
    if (command.help) {
        return context.print(
            usageText(context.programName(), hostCommandSyntaxes(), hostGlobalOptions(), command.command));
    }
    if (command.version) {
        return context.print(context.programName() + ' ' + std::string(hostVersion()));
    }
    if (const Command* found = commandNamed(command.command)) {
        return found->function(context.forCommand(command.command), command);
    }
    // Here the context stays without a command name, since an unknown command has no help to point
    // to.
    return context.usageError("unknown command '" + command.command + "'");
}

HostStatus dispatchCommandLine(const CommandContext& context, std::span<const std::string> arguments) {
    return dispatchCommand(context, parseCommandLine(arguments));
}

}  // namespace widgetkit
