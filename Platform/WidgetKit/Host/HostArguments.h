#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace widgetkit {

// One option of the host's command line: `--name VALUE` (or `--name=VALUE`) when it takes a value,
// a bare `--name` when it is a flag. A non-empty `choices` list is the only values allowed.
struct OptionSyntax {
    std::string_view name;       // without the leading dashes
    std::string_view valueName;  // empty for a flag
    std::vector<std::string_view> choices;
    std::string_view help;

    [[nodiscard]] bool takesValue() const { return !valueName.empty(); }
};

struct CommandSyntax {
    std::string_view name;
    std::string_view summary;
    std::vector<OptionSyntax> options;
};

// A command line that names a known command with options it accepts, each at most once.
struct ParsedArguments {
    std::string command;  // empty when only help was asked for
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;
    bool help = false;  // `--help` or `-h` anywhere

    [[nodiscard]] bool flag(std::string_view name) const { return flags.contains(name); }
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
};

struct UsageError {
    std::string message;  // one line, without the program name
};

// Reads `arguments` (the command line without the program name): the command first, then its
// options and the global options in any order. Anything else is a usage error: no command, an
// unknown command or option, an option given twice, a value missing or not among the choices, a flag
// given a value, a stray argument.
std::variant<ParsedArguments, UsageError> parseHostArguments(std::span<const std::string> arguments,
                                                             std::span<const CommandSyntax> commands,
                                                             std::span<const OptionSyntax> globalOptions);

// The help text: every command with its options, or one command's when `command` names one.
std::string usageText(std::string_view programName, std::span<const CommandSyntax> commands,
                      std::span<const OptionSyntax> globalOptions, std::string_view command = {});

}  // namespace widgetkit
