#include "WidgetKit/Host/CommandDispatcher.h"

#include <vector>

#include "WidgetKit/Host/Commands.h"
#include "WidgetKit/Host/OutputLinks.h"

namespace widgetkit {

namespace {

const Command* commandNamed(std::string_view name) {
    for (const Command& command : hostCommands()) {
        if (command.syntax.name == name) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace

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
    return parseHostArguments(arguments, hostCommandSyntaxes(), hostGlobalOptions());
}

HostStatus checkCommandUsage(const CommandContext& context, const ParsedArguments& command) {
    const Command* found = commandNamed(command.command);
    if (found == nullptr || found->checkUsage == nullptr) {
        return HostStatus::success;
    }
    return found->checkUsage(context.forCommand(command.command), command);
}

std::string_view hostVersion() {
    return WIDGET_HOST_VERSION;
}

HostStatus dispatchCommand(const CommandContext& context, const ParsedCommandLine& commandLine) {
    if (const auto* error = std::get_if<UsageError>(&commandLine)) {
        return context.forCommand(error->command).usageError(error->message);
    }
    const ParsedArguments& command = std::get<ParsedArguments>(commandLine);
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
    return context.usageError("unknown command '" + command.command + "'");
}

HostStatus dispatchCommandLine(const CommandContext& context, std::span<const std::string> arguments) {
    return dispatchCommand(context, parseCommandLine(arguments));
}

}  // namespace widgetkit
