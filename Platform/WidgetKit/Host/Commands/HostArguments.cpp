/*
 * Parses the host's command line against tables of commands and options, and writes the usage
 * texts from the same tables. parseHostArguments walks the words once, handing each to readOption
 * or readWord; both fill one ParsedArguments, and the first UsageError ends the walk. The command
 * that readWord finds decides which options and operands are accepted after it, so the order of
 * the words matters. Unknown names go through closestName, which relies on editDistance for its
 * guess. Whether a required option or operand was given is not tested here.
 */
#include "WidgetKit/Host/Commands/HostArguments.h"

#include <algorithm>
#include <numeric>

namespace widgetkit {

namespace {

// The command's own options are searched first, so one of them hides a global option of the same
// name. The result points into the caller's tables.
const OptionSyntax* findOption(std::string_view name, const CommandSyntax& command,
                               std::span<const OptionSyntax> globalOptions) {
    for (const OptionSyntax& option : command.options) {
        if (option.name == name) {
            return &option;
        }
    }
    for (const OptionSyntax& option : globalOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

std::string joined(const std::vector<std::string_view>& words, std::string_view separator) {
    std::string text;
    for (const std::string_view word : words) {
        if (!text.empty()) {
            text += separator;
        }
        text += word;
    }
    return text;
}

// The option names a mistyped option may have meant: the command's, the global ones, help and version.
std::vector<std::string_view> optionNames(const CommandSyntax* command,
                                          std::span<const OptionSyntax> globalOptions) {
    std::vector<std::string_view> names;
    if (command != nullptr) {
        for (const OptionSyntax& option : command->options) names.push_back(option.name);
    }
    for (const OptionSyntax& option : globalOptions) names.push_back(option.name);
    // These two are recognised by parseHostArguments itself, not through the option tables, so
    // they are added by hand to be suggested too.
    names.insert(names.end(), {"help", "version"});
    return names;
}

// "; did you mean 'X'?" for the closest name, or nothing.
std::string didYouMean(std::string_view word, const std::vector<std::string_view>& names,
                       std::string_view prefix) {
    const std::optional<std::string_view> closest = closestName(word, names);
    return closest ? "; did you mean '" + std::string(prefix) + std::string(*closest) + "'?" : std::string();
}

// "NAME  help", the help starting in one column while the names leave room for it.
std::string helpLine(std::string line, std::string_view help, std::size_t column) {
    if (!help.empty()) {
        // At least two spaces follow the name, even past the column: with column 32, a line of 20
        // characters is padded to 32, and one of 35 to 37.
        line.resize(std::max<std::size_t>(line.size() + 2, column), ' ');
        line += help;
    }
    return line + '\n';
}

void appendOptions(std::string& text, const std::vector<OptionSyntax>& options) {
    for (const OptionSyntax& option : options) {
        const std::string help =
            option.required ? std::string(option.help) + " (required)" : std::string(option.help);
        text += helpLine("    " + optionSynopsis(option), help, 32);
    }
}

bool isHelp(const std::string& argument) {
    return argument == "--help" || argument == "-h";
}

bool isVersion(const std::string& argument) {
    return argument == "--version";
}

constexpr std::string_view kEndOfOptions = "--";

// A word that is no option: the command's name when none is named yet (one the table knows), else
// the command's next operand, when it takes one more.
std::optional<UsageError> readWord(const std::string& argument, std::span<const CommandSyntax> commands,
                                   const CommandSyntax*& command, ParsedArguments& parsed) {
    if (command != nullptr) {
        // Optional operands count as well: a command that lists two accepts two words, and the
        // third is the error.
        if (parsed.operands.size() < command->operands.size()) {
            parsed.operands.push_back(argument);
            return std::nullopt;
        }
        return UsageError{"unexpected argument '" + argument + "'", parsed.command};
    }
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const CommandSyntax& syntax) { return syntax.name == argument; });
    if (found == commands.end()) {
        std::vector<std::string_view> names;
        for (const CommandSyntax& syntax : commands) names.push_back(syntax.name);
        return UsageError{"unknown command '" + argument + "'" + didYouMean(argument, names, ""), {}};
    }
    // Setting the caller's pointer changes how the rest of the line is read: later words become
    // operands, and this command's options become known.
    command = &*found;
    parsed.command = argument;
    return std::nullopt;
}

// The value of an option that takes one: after '=' in the same argument, else the next argument
// unless that is an option itself (`at` then moves past it). Absent when there is none.
std::optional<std::string> optionValue(std::span<const std::string> arguments, std::size_t& at,
                                       std::string_view body, std::size_t equals) {
    // An '=' settles it even with nothing after it: `--kind=` gives an empty string, not an absent
    // value. This form is also the way to pass a value that itself begins with two dashes.
    if (equals != std::string_view::npos) {
        return std::string(body.substr(equals + 1));
    }
    // Only two dashes mark the next argument as an option, so `-5` is taken as a value while `--`
    // is not. Moving `at` keeps the caller's loop from reading the value again as a word.
    if (at + 1 < arguments.size() && !arguments[at + 1].starts_with("--")) {
        return arguments[++at];
    }
    return std::nullopt;
}

// The option at `arguments[at]`, known to the command named so far or global, given once, with a
// value exactly when it takes one, among its choices when it has any.
std::optional<UsageError> readOption(std::span<const std::string> arguments, std::size_t& at,
                                     const CommandSyntax* command,
                                     std::span<const OptionSyntax> globalOptions, ParsedArguments& parsed) {
    const std::string& argument = arguments[at];
    // A word with one dash, such as `-x`, ends here; `-h` does not get this far because the caller
    // skips it.
    if (!argument.starts_with("--") || argument.size() == 2) {
        return UsageError{"unexpected argument '" + argument + "'", parsed.command};
    }
    const std::string_view body = std::string_view(argument).substr(2);
    const std::size_t equals = body.find('=');
    // Without an '=', equals is npos and the key is the whole body. `--family=small` gives the key
    // `family`.
    const std::string key(body.substr(0, equals));
    const CommandSyntax noCommand{};
    // Before a command is named, an empty syntax stands in for it, so only global options can be
    // found. With no options of its own, this local can never be what `option` points into.
    const OptionSyntax* option = findOption(key, command != nullptr ? *command : noCommand, globalOptions);
    if (option == nullptr) {
        const std::string suggestion = didYouMean(key, optionNames(command, globalOptions), "--");
        return UsageError{command != nullptr
                              ? "unknown option '--" + key + "' for '" + parsed.command + "'" + suggestion
                              : "unknown option '--" + key + "'" + suggestion,
                          parsed.command};
    }
    // Values and flags are kept apart, so both are looked at. A repeat is an error even when it
    // gives the same value.
    if (parsed.values.contains(key) || parsed.flags.contains(key)) {
        return UsageError{"option '--" + key + "' given more than once", parsed.command};
    }
    if (!option->takesValue()) {
        if (equals != std::string_view::npos) {
            return UsageError{"option '--" + key + "' takes no value", parsed.command};
        }
        parsed.flags.insert(key);
        return std::nullopt;
    }
    std::optional<std::string> value = optionValue(arguments, at, body, equals);
    if (!value) {
        return UsageError{"option '--" + key + "' needs a value (" + optionSynopsis(*option) + ")",
                          parsed.command};
    }
    // The match is exact, so `Small` is refused where the choice is `small`. An option without
    // choices takes any value, even an empty one.
    if (!option->choices.empty() &&
        std::find(option->choices.begin(), option->choices.end(), *value) == option->choices.end()) {
        return UsageError{
            "bad value '" + *value + "' for '--" + key + "' (expected " + joined(option->choices, ", ") + ")",
            parsed.command};
    }
    parsed.values.emplace(key, std::move(*value));
    return std::nullopt;
}

}  // namespace

// Each cell is the cost of turning the first i characters of `from` into the first j of `to`, and
// the last cell is the answer. `kidn` to `kind` costs 1, a single swap. Characters are compared as
// bytes, so one letter outside ASCII may count as several edits in UTF-8.
std::size_t editDistance(std::string_view from, std::string_view to) {
    // Optimal string alignment: insertions, deletions, substitutions and swaps of two neighbours,
    // each costing one; three rows of the table are enough.
    std::vector<std::size_t> before(to.size() + 1);
    std::vector<std::size_t> previous(to.size() + 1);
    std::vector<std::size_t> current(to.size() + 1);
    // Row zero: reaching j characters from nothing takes j insertions.
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= from.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
            // The guard also keeps `before` from being read until it holds a real row, two above
            // the current one. For `dn` against `nd`, at i = 2 and j = 2, the other edits cost 2,
            // while before[0] + 1 gives 1.
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // The two swaps, in this order, move row i - 1 into `before` and row i into `previous`.
        // `current` gets the oldest row, which the next pass overwrites.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    // The last finished row was just moved into `previous`. With an empty `from` the loop never
    // ran, and row zero gives to.size().
    return previous[to.size()];
}

std::optional<std::string_view> closestName(std::string_view word, std::span<const std::string_view> names) {
    // 1. The one name the word begins, from three letters on (so that a guess is never a wild one).
    std::optional<std::string_view> begun;
    std::size_t begunCount = 0;
    for (const std::string_view name : names) {
        if (word.size() >= 3 && name.starts_with(word)) {
            begun = name;
            ++begunCount;
        }
    }
    // A beginning shared by several names decides nothing and falls through to the distance. `ver`
    // finds `version` here, though it is four edits away, if no other name begins that way.
    if (begunCount == 1) return begun;
    // 2. Else a slip of a key or two: one edit in a short word, two from five letters on; the first
    //    of equally near names.
    const std::size_t allowed = word.size() >= 5 ? 2 : 1;
    std::optional<std::string_view> best;
    // Starting one past the limit lets the single `<` below both refuse names too far away and
    // keep the first of equals. `famly` has five letters, so two edits are allowed, and `family`
    // is accepted at a distance of 1.
    std::size_t bestDistance = allowed + 1;
    for (const std::string_view name : names) {
        const std::size_t distance = editDistance(word, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

// A flag is not found here, since readOption keeps flags in a set of their own. An option given an
// empty value yields an empty string, not nullopt.
std::optional<std::string> ParsedArguments::value(std::string_view name) const {
    const auto found = values.find(name);
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

// An error wins over help: `--help` followed by an unknown command returns the UsageError, so
// callers see the help and version fields only for a line that parsed to its end.
std::variant<ParsedArguments, UsageError> parseHostArguments(std::span<const std::string> arguments,
                                                             std::span<const CommandSyntax> commands,
                                                             std::span<const OptionSyntax> globalOptions) {
    ParsedArguments parsed;
    // optionValue never takes `--` as a value, so this is the same word at which the loop below
    // ends the options.
    const auto endOfOptions = std::find(arguments.begin(), arguments.end(), kEndOfOptions);
    parsed.help = std::any_of(arguments.begin(), endOfOptions, isHelp);
    parsed.version = std::any_of(arguments.begin(), endOfOptions, isVersion);

    // Global options may stand before the command; a command's own options only after it.
    const CommandSyntax* command = nullptr;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only the first `--` is dropped; a later one goes to readWord like any other word.
        if (!optionsEnded && argument == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        // Already recorded by the scan above, and skipped so that readOption does not report them
        // as unknown or repeated.
        if (!optionsEnded && (isHelp(argument) || isVersion(argument))) {
            continue;
        }
        // A lone `-` counts as a word, and so does everything after `--`, whatever it begins with.
        const bool option = !optionsEnded && argument.starts_with("-") && argument != "-";
        // readOption gets `i` by reference and may advance it past a value, so one pass of the
        // loop can use up two arguments.
        const std::optional<UsageError> error = option
                                                    ? readOption(arguments, i, command, globalOptions, parsed)
                                                    : readWord(argument, commands, command, parsed);
        if (error) {
            return *error;
        }
    }
    // Help or version may stand alone; the result then has an empty command name.
    if (command == nullptr && !parsed.help && !parsed.version) {
        return UsageError{"no command given", {}};
    }
    return parsed;
}

std::string optionSynopsis(const OptionSyntax& option) {
    std::string text = "--" + std::string(option.name);
    if (option.takesValue()) {
        text += ' ';
        // The choices take the place of the value's name: `--family small|medium`, but `--out-dir
        // DIR`.
        text += option.choices.empty() ? std::string(option.valueName) : joined(option.choices, "|");
    }
    return text;
}

std::string usageLine(std::string_view programName, const CommandSyntax& command) {
    std::string text = std::string(programName) + ' ' + std::string(command.name);
    bool optional = false;
    // Required options are spelled out, while the others share one closing mark: a required
    // `--out-dir` and an optional `--kind` give `--out-dir DIR [options]`.
    for (const OptionSyntax& option : command.options) {
        if (option.required) {
            text += ' ' + optionSynopsis(option);
        } else {
            optional = true;
        }
    }
    if (optional) text += " [options]";
    for (const OperandSyntax& operand : command.operands) {
        text += operand.required ? ' ' + std::string(operand.name) : " [" + std::string(operand.name) + ']';
    }
    return text;
}

std::string usageText(std::string_view programName, std::span<const CommandSyntax> commands,
                      std::span<const OptionSyntax> globalOptions, std::string_view command) {
    std::string text;
    for (const CommandSyntax& syntax : commands) {
        if (syntax.name != command) {
            continue;
        }
        text = "Usage: " + usageLine(programName, syntax) + "\n\n" + std::string(syntax.summary) + '\n';
        if (!syntax.operands.empty()) {
            text += "\nOperands:\n";
            for (const OperandSyntax& operand : syntax.operands) {
                text += helpLine("    " + std::string(operand.name), operand.help, 32);
            }
        }
        if (!syntax.options.empty()) {
            text += "\nOptions:\n";
            appendOptions(text, syntax.options);
        }
        return text;
    }
    // Reached when no entry has the name, so an unknown command gets the general text too, not an
    // error. Global options are listed only in this text.
    text = "Usage: " + std::string(programName) + " COMMAND [options]\n\nCommands:\n";
    for (const CommandSyntax& syntax : commands) {
        text += helpLine("    " + std::string(syntax.name), syntax.summary, 18);
    }
    text += "\nOptions for every command:\n";
    // appendOptions takes a vector, so the span is copied into one.
    std::vector<OptionSyntax> options(globalOptions.begin(), globalOptions.end());
    appendOptions(text, options);
    // These last three are handled by parseHostArguments outside the tables, so their lines are
    // written by hand and must follow any change made there.
    text += helpLine("    --help, -h", "this text, or a command's with COMMAND --help or help COMMAND", 32);
    text += helpLine("    --version", "the program's version", 32);
    text += helpLine("    --", "ends the options: every argument after it is an operand", 32);
    return text;
}

}  // namespace widgetkit
