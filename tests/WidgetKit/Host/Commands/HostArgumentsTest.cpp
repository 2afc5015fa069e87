/*
 * Checks how a host command line is split into a command, option values, flags and operands, and
 * what is reported when it cannot be. Most tests send their arguments through parse(), which uses
 * a small command table and one global option made for this purpose and yields either
 * ParsedArguments or a UsageError. The others call the name matching and the usage text functions
 * directly. The expected strings repeat names, placeholders and help words from that table, so a
 * change to it must be carried into the cases.
 */
#include "WidgetKit/Host/Commands/HostArguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace widgetkit {
namespace {

// The table is built on the first call and the same vector is returned each time. The usage line
// test relies on that when it takes begin() and end() from separate calls.
const std::vector<CommandSyntax>& testCommands() {
    // An option lists its name, value placeholder, allowed values, help and, last, whether it is
    // required. An empty placeholder makes it a flag, as with preview; an empty list of allowed
    // values accepts any value, as with out. Only check takes an operand.
    static const std::vector<CommandSyntax> commands{
        {"describe", "describe it", {}},
        {"snapshot",
         "ask for a snapshot",
         {{"family", "FAMILY", {"small", "medium"}, "size"}, {"preview", {}, {}, "gallery"}}},
        {"render", "render", {{"out", "FILE", {}, "where", true}, {"at", "X,Y", {}, "point"}}},
        {"check", "check a file", {}, {{"FILE", "the file"}}},
    };
    return commands;
}
const std::vector<OptionSyntax>& testGlobals() {
    static const std::vector<OptionSyntax> globals{{"require-sandbox", {}, {}, "refuse to run unconfined"}};
    return globals;
}

// Binds the test table and globals, so a case needs to give only its arguments.
std::variant<ParsedArguments, UsageError> parse(const std::vector<std::string>& arguments) {
    return parseHostArguments(arguments, testCommands(), testGlobals());
}

TEST(HostArguments, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string> arguments;
        std::string command;
        std::vector<std::pair<std::string, std::string>> values;
        std::vector<std::string> flags;
        bool help;
        // Operands and version have defaults so that most rows can leave them off; a row that sets
        // version has to write out the empty operands before it.
        std::vector<std::string> operands = {};
        bool version = false;
    };
    // The rows with --at and no --out are accepted although out is marked required: the parser
    // does not insist on it, and the mark shows only in the usage text. "--out=" gives an empty
    // value, which differs from a missing one. A leading "--" does not stop the next word from
    // being read as the command.
    const Case cases[] = {
        {{"describe"}, "describe", {}, {}, false},
        {{"snapshot", "--family", "medium", "--preview"},
         "snapshot",
         {{"family", "medium"}},
         {"preview"},
         false},
        {{"snapshot", "--preview", "--family=small"}, "snapshot", {{"family", "small"}}, {"preview"}, false},
        // Global options go before or after the command.
        {{"--require-sandbox", "describe"}, "describe", {}, {"require-sandbox"}, false},
        {{"describe", "--require-sandbox"}, "describe", {}, {"require-sandbox"}, false},
        // A value may begin with a single dash (a negative coordinate).
        {{"render", "--at", "-5,3"}, "render", {{"at", "-5,3"}}, {}, false},
        {{"render", "--out="}, "render", {{"out", ""}}, {}, false},
        {{"--help"}, "", {}, {}, true},
        {{"snapshot", "-h"}, "snapshot", {}, {}, true},
        {{"--version"}, "", {}, {}, false, {}, true},
        {{"render", "--version"}, "render", {}, {}, false, {}, true},
        // Operands: as many as the command takes; a lone dash is one (standard input).
        {{"check"}, "check", {}, {}, false},
        {{"check", "widget.json"}, "check", {}, {}, false, {"widget.json"}},
        {{"check", "-"}, "check", {}, {}, false, {"-"}},
        {{"render", "--out", "-"}, "render", {{"out", "-"}}, {}, false},
        // `--` ends the options: what follows is an operand, dashes and all, help and version too.
        {{"check", "--", "--help"}, "check", {}, {}, false, {"--help"}},
        {{"check", "--", "-h"}, "check", {}, {}, false, {"-h"}},
        {{"check", "--", "--version"}, "check", {}, {}, false, {"--version"}},
        {{"check", "--require-sandbox", "--", "-x"}, "check", {}, {"require-sandbox"}, false, {"-x"}},
        {{"--", "check", "x"}, "check", {}, {}, false, {"x"}},
        {{"snapshot", "--"}, "snapshot", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto result = parse(c.arguments);
        // The message is evaluated only when the check fails, and then the variant holds its other
        // alternative, so std::get cannot throw here.
        ASSERT_TRUE(std::holds_alternative<ParsedArguments>(result)) << std::get<UsageError>(result).message;
        const ParsedArguments& parsed = std::get<ParsedArguments>(result);
        EXPECT_EQ(parsed.command, c.command);
        EXPECT_EQ(parsed.help, c.help);
        // The sizes are compared as well as the listed names, so an extra value or flag that the
        // case does not expect is caught too.
        EXPECT_EQ(parsed.values.size(), c.values.size());
        for (const auto& [name, value] : c.values) {
            EXPECT_EQ(parsed.value(name), value);
        }
        EXPECT_EQ(parsed.flags.size(), c.flags.size());
        for (const std::string& flag : c.flags) {
            EXPECT_TRUE(parsed.flag(flag));
        }
        EXPECT_EQ(parsed.operands, c.operands);
        EXPECT_EQ(parsed.version, c.version);
    }
}

TEST(HostArguments, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<std::string> arguments;
        std::string messagePart;
    };
    // After an option that needs a value, a word beginning with two dashes is not taken as that
    // value, so "--family --preview" and "--out --" both lack one. Allowed values are matched with
    // case, which refuses "Small". Before the command only global options are known, so "--family
    // small snapshot" fails at its first word and the message names no command.
    const Case cases[] = {
        {{}, "no command"},
        {{"--require-sandbox"}, "no command"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"describe", "--family", "small"}, "unknown option '--family' for 'describe'"},
        {{"--family", "small", "snapshot"}, "unknown option '--family'"},
        {{"snapshot", "--family"}, "needs a value"},
        {{"snapshot", "--family", "--preview"}, "needs a value"},
        {{"snapshot", "--family", "large"}, "bad value 'large' for '--family'"},
        {{"snapshot", "--family=Small"}, "bad value 'Small'"},
        {{"snapshot", "--preview=yes"}, "takes no value"},
        {{"snapshot", "--preview", "--preview"}, "more than once"},
        {{"snapshot", "--family", "small", "--family", "medium"}, "more than once"},
        {{"snapshot", "extra"}, "unexpected argument 'extra'"},
        {{"snapshot", "-p"}, "unexpected argument '-p'"},
        {{"snapshot", "--", "x"}, "unexpected argument 'x'"},
        {{"snapshot", "--", "--preview"}, "unexpected argument '--preview'"},
        {{"snapshot", "-"}, "unexpected argument '-'"},
        {{"describe", "snapshot"}, "unexpected argument 'snapshot'"},
        {{"check", "a", "b"}, "unexpected argument 'b'"},
        {{"render", "--out", "--"}, "needs a value"},
        {{"--", "--help"}, "unknown command '--help'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto result = parse(c.arguments);
        // Fatal, because std::get below would throw if the parser had accepted the arguments.
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        EXPECT_NE(std::get<UsageError>(result).message.find(c.messagePart), std::string::npos)
            << std::get<UsageError>(result).message;
    }
}

// A slip of a key in a command or an option gets the name it most likely meant; a word that is
// near nothing gets no guess.
TEST(HostArguments, MistypedNamesGetASuggestion) {
    // "descr" is three letters short of "describe" but is the beginning of no other command, so it
    // still gets a suggestion. Global options and the built-in --help and --version are candidates
    // too. An option of another command is not: --family after describe gets no guess.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"rendr"}, "unknown command 'rendr'; did you mean 'render'?"},
        {{"snpashot"}, "unknown command 'snpashot'; did you mean 'snapshot'?"},
        {{"descr"}, "unknown command 'descr'; did you mean 'describe'?"},
        {{"snapshot", "--famly", "small"},
         "unknown option '--famly' for 'snapshot'; did you mean '--family'?"},
        {{"snapshot", "--previwe"}, "did you mean '--preview'?"},
        {{"snapshot", "--requre-sandbox"}, "did you mean '--require-sandbox'?"},
        {{"snapshot", "--hepl"}, "did you mean '--help'?"},
        {{"--verison", "describe"}, "unknown option '--verison'; did you mean '--version'?"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"describe", "--family", "small"}, "unknown option '--family' for 'describe'"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto result = parse(arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        const std::string& said = std::get<UsageError>(result).message;
        EXPECT_NE(said.find(message), std::string::npos) << said;
        // The search above looks for a part of the message and would also pass with a suggestion
        // added, so rows without one check that none was made.
        if (message.find("did you mean") == std::string::npos) {
            EXPECT_EQ(said.find("did you mean"), std::string::npos) << said;
        }
    }
}

TEST(HostArguments, ClosestNameIsNearOrTheOnlyOneBegun) {
    // The names overlap on purpose. "re" begins both render and reload and so picks neither, while
    // "ren" begins only render. That beginning wins even though "ren" is a single letter away from
    // "run". "cl" begins only click and still gets nothing, so two letters are too few.
    const std::vector<std::string_view> names{"render", "reload", "run", "check", "click", "describe"};
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"rendr", "render"},  {"relaod", "reload"}, {"rnu", "run"},        {"chekc", "check"},
        {"desc", "describe"}, {"cl", std::nullopt}, {"re", std::nullopt},  {"zzzzzz", std::nullopt},
        {"", std::nullopt},   {"ren", "render"},    {"xyz", std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(closestName(word, names), expected) << word;
    }
    // Three edits: k becomes s, e becomes i, and g is added.
    EXPECT_EQ(editDistance("kitten", "sitting"), 3U);
    // Two neighbouring letters swapped count as one edit, where plain insertions, deletions and
    // replacements would need two. This keeps slips such as "rnu" for "run" near.
    EXPECT_EQ(editDistance("ab", "ba"), 1U);
    EXPECT_EQ(editDistance("", "abc"), 3U);
}

// A usage error names the command it was made in, so that the message can point to its own help;
// one before any command names none.
TEST(HostArguments, UsageErrorsNameTheCommandWhoseHelpApplies) {
    // "--bogus snapshot" names no command because the error comes at the first word, before
    // snapshot has been read. An unknown command is not passed on either, since it has no help of
    // its own.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"snapshot", "--family", "large"}, "snapshot"},
        {{"snapshot", "--bogus"}, "snapshot"},
        {{"render", "--at"}, "render"},
        {{"check", "a", "b"}, "check"},
        {{"snapshot", "--preview", "--preview"}, "snapshot"},
        {{"--bogus", "snapshot"}, ""},
        {{"frobnicate"}, ""},
        {{}, ""},
    };
    for (const auto& [arguments, command] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto result = parse(arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        EXPECT_EQ(std::get<UsageError>(result).command, command);
    }
}

TEST(HostArguments, HelpListsCommandsAndOptions) {
    // Without a command name the text covers the whole table; with one, as below, it is limited to
    // that command.
    const std::string all = usageText("host", testCommands(), testGlobals());
    EXPECT_NE(all.find("Usage: host COMMAND [options]"), std::string::npos);
    for (const char* word : {"describe", "snapshot", "render", "--require-sandbox", "--help"}) {
        EXPECT_NE(all.find(word), std::string::npos) << word;
    }
    EXPECT_NE(all.find("--version"), std::string::npos);
    const std::string one = usageText("host", testCommands(), testGlobals(), "snapshot");
    EXPECT_NE(one.find("Usage: host snapshot [options]\n"), std::string::npos) << one;
    // Where an option has a fixed set of values, they are shown joined by bars in place of the
    // FAMILY placeholder.
    EXPECT_NE(one.find("--family small|medium"), std::string::npos) << one;
    // No word in snapshot's own entries contains "render", so finding it would mean that another
    // command had leaked into the page.
    EXPECT_EQ(one.find("render"), std::string::npos);
}

// Required options stand outside the brackets, optional operands inside; a command with nothing
// optional has no "[options]".
TEST(HostArguments, UsageLinesShowWhatIsRequired) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"describe", "host describe"},
        {"snapshot", "host snapshot [options]"},
        {"render", "host render --out FILE [options]"},
        {"check", "host check [FILE]"},
    };
    for (const auto& [command, line] : cases) {
        // usageLine takes the syntax itself while usageText takes the name, so the entry is looked
        // up first.
        const auto found = std::find_if(testCommands().begin(), testCommands().end(),
                                        [&](const CommandSyntax& syntax) { return syntax.name == command; });
        // Fatal, because the iterator is dereferenced next.
        ASSERT_NE(found, testCommands().end());
        EXPECT_EQ(usageLine("host", *found), line);
        // The full help must carry the same line, and the newline after it makes sure that nothing
        // more follows.
        EXPECT_NE(usageText("host", testCommands(), testGlobals(), command).find("Usage: " + line + "\n"),
                  std::string::npos);
    }
    const std::string render = usageText("host", testCommands(), testGlobals(), "render");
    EXPECT_NE(render.find("where (required)"), std::string::npos) << render;
    // "point" is the help of --at, which is optional, so the mark must follow the option and not
    // appear on every line.
    EXPECT_EQ(render.find("point (required)"), std::string::npos) << render;
    const std::string check = usageText("host", testCommands(), testGlobals(), "check");
    EXPECT_NE(check.find("Operands:\n    FILE"), std::string::npos) << check;
}

}  // namespace
}  // namespace widgetkit
