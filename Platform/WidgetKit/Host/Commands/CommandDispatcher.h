#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/Host/Commands/HostArguments.h"

namespace widgetkit {

// A command's function: what it does with its command line.
using CommandFunction = HostStatus (*)(const CommandContext& context, const ParsedArguments& arguments);

// One row of the command table: the syntax the parser and --help use, the function, and the check
// that reports the command's usage errors without doing anything, so that main() can refuse a
// misused command before it reads inputs or makes output folders (null: none to check).
struct Command {
    CommandSyntax syntax;
    CommandFunction function;
    CommandFunction checkUsage = nullptr;
};

using ParsedCommandLine = std::variant<ParsedArguments, UsageError>;

// The host's commands, in the order --help lists them; a new command is a row there and a function.
std::span<const Command> hostCommands();
// The table's syntaxes, in its order: what --help, the manual page and the completion read.
std::vector<CommandSyntax> hostCommandSyntaxes();
// The options every command takes.
std::span<const OptionSyntax> hostGlobalOptions();

// One command line, without the program name, read against the table.
ParsedCommandLine parseCommandLine(std::span<const std::string> arguments);

// The program's version, as `--version` prints it after the program's name.
std::string_view hostVersion();

// The command's usage errors, reported; success when there are none or nothing to check.
HostStatus checkCommandUsage(const CommandContext& context, const ParsedArguments& command);

// Reports a usage error, prints the help asked for, or runs the command's function.
HostStatus dispatchCommand(const CommandContext& context, const ParsedCommandLine& commandLine);

// parseCommandLine, then dispatchCommand: one command line run in this process, unconfined.
HostStatus dispatchCommandLine(const CommandContext& context, std::span<const std::string> arguments);

}  // namespace widgetkit
