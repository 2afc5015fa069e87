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
// a bare `--name` when it is a flag. A non-empty `choices` list is the only values allowed. A
// required option is one the command refuses to run without (the command checks it); usage lines
// show it outside the brackets.
struct OptionSyntax {
    std::string_view name;       // without the leading dashes
    std::string_view valueName;  // empty for a flag
    std::vector<std::string_view> choices;
    std::string_view help;
    bool required = false;

    [[nodiscard]] bool takesValue() const { return !valueName.empty(); }
};

// An argument a command takes by its position, after its options or after `--` (`check [FILE]`).
struct OperandSyntax {
    std::string_view name;  // "FILE"
    std::string_view help;
    bool required = false;
};

struct CommandSyntax {
    std::string_view name;
    std::string_view summary;
    std::vector<OptionSyntax> options;
    std::vector<OperandSyntax> operands = {};
};

// A command line that names a known command with options it accepts, each at most once.
struct ParsedArguments {
    std::string command;  // empty when only help was asked for
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;
    std::vector<std::string> operands;  // in the order given, at most one per OperandSyntax
    bool help = false;                  // `--help` or `-h` anywhere before `--`
    bool version = false;               // `--version` anywhere before `--`

    [[nodiscard]] bool flag(std::string_view name) const { return flags.contains(name); }
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
};

struct UsageError {
    std::string message;  // one line, without the program name
    std::string command;  // the command named before the fault, whose help the message points to
};

// Reads `arguments` (the command line without the program name): the command first, then its
// options and the global options in any order, and its operands. `--` ends the options: every
// argument after it is an operand, even one that begins with a dash; so is a lone `-` (standard
// input or output). Anything else is a usage error: no command, an unknown command or option, an
// option given twice, a value missing or not among the choices, a flag given a value, more operands
// than the command takes.
std::variant<ParsedArguments, UsageError> parseHostArguments(std::span<const std::string> arguments,
                                                             std::span<const CommandSyntax> commands,
                                                             std::span<const OptionSyntax> globalOptions);

// The help text: every command with its options, or one command's when `command` names one.
std::string usageText(std::string_view programName, std::span<const CommandSyntax> commands,
                      std::span<const OptionSyntax> globalOptions, std::string_view command = {});

// `--name VALUE`, with the choices for the value when there are any: `--family small|medium`.
std::string optionSynopsis(const OptionSyntax& option);

// The number of single-character edits (insertion, deletion, substitution, or a swap of two neighbours)
// that turn one word into the other.
std::size_t editDistance(std::string_view from, std::string_view to);

// The name among `names` a mistyped `word` most likely meant: the only name that begins with the word
// (of three letters or more), else the nearest within a small edit distance (the first of equals);
// absent when none is near enough.
std::optional<std::string_view> closestName(std::string_view word, std::span<const std::string_view> names);

// One command's usage line after "Usage: ": the program, the command, its required options, then
// "[options]" when it has others, then its operands (`[FILE]` when optional):
// `vexla-widget render --out FILE [options]`.
std::string usageLine(std::string_view programName, const CommandSyntax& command);

}  // namespace widgetkit
