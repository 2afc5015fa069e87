#include "WidgetKit/Host/HostArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace widgetkit {
namespace {

const std::vector<CommandSyntax>& testCommands() {
    static const std::vector<CommandSyntax> commands{
        {"describe", "describe it", {}},
        {"snapshot",
         "ask for a snapshot",
         {{"family", "FAMILY", {"small", "medium"}, "size"}, {"preview", {}, {}, "gallery"}}},
        {"render", "render", {{"out", "FILE", {}, "where"}, {"at", "X,Y", {}, "point"}}},
    };
    return commands;
}
const std::vector<OptionSyntax>& testGlobals() {
    static const std::vector<OptionSyntax> globals{{"require-sandbox", {}, {}, "refuse to run unconfined"}};
    return globals;
}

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
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto result = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<ParsedArguments>(result)) << std::get<UsageError>(result).message;
        const ParsedArguments& parsed = std::get<ParsedArguments>(result);
        EXPECT_EQ(parsed.command, c.command);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.values.size(), c.values.size());
        for (const auto& [name, value] : c.values) {
            EXPECT_EQ(parsed.value(name), value);
        }
        EXPECT_EQ(parsed.flags.size(), c.flags.size());
        for (const std::string& flag : c.flags) {
            EXPECT_TRUE(parsed.flag(flag));
        }
    }
}

TEST(HostArguments, UsageErrorsNameTheProblem) {
    struct Case {
        std::vector<std::string> arguments;
        std::string messagePart;
    };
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
        {{"snapshot", "--"}, "unexpected argument '--'"},
        {{"describe", "snapshot"}, "unexpected argument 'snapshot'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto result = parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        EXPECT_NE(std::get<UsageError>(result).message.find(c.messagePart), std::string::npos)
            << std::get<UsageError>(result).message;
    }
}

TEST(HostArguments, HelpListsCommandsAndOptions) {
    const std::string all = usageText("host", testCommands(), testGlobals());
    EXPECT_NE(all.find("Usage: host COMMAND [options]"), std::string::npos);
    for (const char* word : {"describe", "snapshot", "render", "--require-sandbox", "--help"}) {
        EXPECT_NE(all.find(word), std::string::npos) << word;
    }
    const std::string one = usageText("host", testCommands(), testGlobals(), "snapshot");
    EXPECT_NE(one.find("Usage: host snapshot [--family small|medium] [--preview]"), std::string::npos) << one;
    EXPECT_EQ(one.find("render"), std::string::npos);
}

}  // namespace
}  // namespace widgetkit
