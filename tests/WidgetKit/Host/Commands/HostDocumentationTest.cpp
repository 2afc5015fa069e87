// The manual page and the bash completion, written from the host's command table: the page formats
// without a warning and shows every command's usage line and option as --help does; the completion,
// run by bash itself, offers what the table allows at each point of a command line.
#include "WidgetKit/Host/Commands/HostDocumentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"
#include "WidgetKit/Host/Commands/CommandDispatcher.h"

namespace widgetkit {
namespace {

namespace fs = std::filesystem;

// The completion tests call the function `_vexla_widget`, which has this name with its hyphen
// turned into an underscore, so changing one means changing the other.
constexpr std::string_view kProgram = "vexla-widget";

// The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
// closed before a child process opens it.
void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A set makes the comparison blind to the order of the offers and to repeats, neither of which the
// completion tests check.
std::set<std::string> lines(const std::string& text) {
    std::set<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // With no offers, bash's `printf '%s\n'` still prints one empty line. Dropping empty lines
        // turns that into an empty set.
        if (!line.empty()) result.insert(line);
    }
    return result;
}

TEST(HostManualPage, FormatsCleanlyAndShowsWhatHelpShows) {
    if (::access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "needs man to format the page";
    const TemporaryFolder folder("manual-test");
    const fs::path page = folder.path() / "vexla-widget.1";
    write(page, manualPage({kProgram, "1.2.3", "the widget on the desktop", "It shows the widget."},
                           hostCommandSyntaxes(), hostGlobalOptions()));
    hardening::ProgramOptions options;
    // The 200 columns leave room for a usage line to stay on one line. The checks below search for
    // it unbroken, so a narrow page that wraps it would fail them.
    options.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "MANWIDTH=200"};
    // `--warnings` sends the formatter's complaints to standard error, which is why that stream
    // must be empty below. `-l` reads the given file instead of looking a name up in the manual
    // path.
    const auto formatted =
        hardening::runProgram({"/usr/bin/man", "--warnings", "-E", "UTF-8", "-l", page.string()}, options);
    ASSERT_TRUE(formatted.exitedWith(0)) << formatted.err;
    EXPECT_EQ(formatted.err, "") << "the page has formatting warnings";
    const std::string& text = formatted.out;
    EXPECT_NE(text.find("vexla-widget - the widget on the desktop"), std::string::npos) << text;
    EXPECT_NE(text.find("vexla-widget 1.2.3"), std::string::npos);

    // Every command's usage line as --help gives it, and each option and operand it lists.
    for (const CommandSyntax& command : hostCommandSyntaxes()) {
        SCOPED_TRACE(std::string(command.name));
        const std::string help =
            usageText(kProgram, hostCommandSyntaxes(), hostGlobalOptions(), command.name);
        // The prefix is 7 characters long. For "Usage: vexla-widget render" the newline is at 26,
        // so 19 characters are taken: "vexla-widget render".
        const std::string usage = help.substr(7, help.find('\n') - 7);  // after "Usage: "
        // The newline is part of the search, so a page line that merely starts with this usage and
        // goes on does not match.
        EXPECT_NE(text.find(usage + '\n'), std::string::npos) << usage;
        for (const OptionSyntax& option : command.options) {
            EXPECT_NE(text.find(optionSynopsis(option)), std::string::npos) << option.name;
        }
        for (const OperandSyntax& operand : command.operands) {
            EXPECT_NE(text.find(std::string(operand.help)), std::string::npos) << operand.name;
        }
    }
    for (const OptionSyntax& option : hostGlobalOptions()) {
        EXPECT_NE(text.find(optionSynopsis(option)), std::string::npos) << option.name;
    }
    for (const char* part : {"--help, -h", "--version", "EXIT STATUS"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
}

// The sections from data/manual: tagged and plain paragraphs, the prefix filled in, in the order
// given, formatted without a warning.
TEST(HostManualPage, AddsTheSectionsItIsGiven) {
    // The comment line is dropped, `@prefix@` becomes /opt/p, and the two lines after the tag are
    // joined with a space. The run of blank lines ends the first entry without adding an empty
    // one, and the carriage return does not reach the second entry's text.
    const std::vector<ManualEntry> files = manualEntriesFrom(
        "# a comment\n@prefix@/share/p/states.json\nThe states\ndrawn.\n\n\nOne line alone.\r\n", "/opt/p");
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0].tag, "/opt/p/share/p/states.json");
    EXPECT_EQ(files[0].text, "The states drawn.");
    EXPECT_EQ(files[1].tag, "");
    EXPECT_EQ(files[1].text, "One line alone.");
    EXPECT_TRUE(manualEntriesFrom("# only comments\n\n", "/usr").empty());

    ProgramDescription program{kProgram, "1", "s", "d"};
    program.sections = {{"FILES", files},
                        {"EXAMPLES", {{"vexla-widget help render", "One command's help."}}}};
    const std::string page = manualPage(program, hostCommandSyntaxes(), hostGlobalOptions());
    // `.TP` takes the next line as the tag and what follows as its indented body; an entry with an
    // empty tag becomes a plain `.PP` paragraph instead. The hyphen in the EXAMPLES tag is
    // expected as `\-`.
    const std::size_t filesAt =
        page.find(".SH \"FILES\"\n.TP\n\\fB/opt/p/share/p/states.json\\fR\nThe states drawn.\n");
    const std::size_t plainAt = page.find(".PP\nOne line alone.\n");
    const std::size_t examplesAt = page.find(".SH \"EXAMPLES\"\n.TP\n\\fBvexla\\-widget help render\\fR\n");
    EXPECT_NE(filesAt, std::string::npos) << page;
    // A failed find gives npos, the largest size_t. If the plain paragraph is missing, the next
    // comparison fails. If EXAMPLES is missing, that comparison would still pass, so examplesAt
    // has its own check.
    EXPECT_LT(filesAt, plainAt);
    EXPECT_LT(plainAt, examplesAt);
    EXPECT_NE(examplesAt, std::string::npos) << page;
    EXPECT_LT(page.find(".SH \"EXIT STATUS\""), filesAt);

    // A return, not a skip: the checks above need no man and have already run, so the test should
    // count as passed without it.
    if (::access("/usr/bin/man", X_OK) != 0) return;
    const TemporaryFolder folder("manual-test");
    write(folder.path() / "p.1", page);
    hardening::ProgramOptions options;
    options.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "MANWIDTH=100"};
    const auto formatted = hardening::runProgram(
        {"/usr/bin/man", "--warnings", "-E", "UTF-8", "-l", (folder.path() / "p.1").string()}, options);
    EXPECT_TRUE(formatted.exitedWith(0)) << formatted.err;
    EXPECT_EQ(formatted.err, "");
}

// Text that roff would take for requests or escapes stays text.
TEST(HostManualPage, EscapesWhatRoffWouldInterpret) {
    // The dot and the quote each start a line of running text, where roff would read them as the
    // start of a request. The backslash sits inside an option's help, where it would begin an
    // escape.
    const CommandSyntax command{"odd", ".starts with a dot", {{"path", "FILE", {}, "a back\\slash"}}};
    // The table is passed as a pointer and a length, here a single command, and there are no
    // global options.
    const std::string page = manualPage({"p", "1", "s", "'quoted at the start"}, {&command, 1}, {});
    // `\&` prints nothing and has no width, but it keeps the dot or quote from being the first
    // character of the line. `\e` prints a backslash, and `\-` a minus sign that can be copied as
    // typed.
    EXPECT_NE(page.find("\n\\&.starts with a dot\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\n\\&'quoted at the start\n"), std::string::npos) << page;
    EXPECT_NE(page.find("a back\\eslash"), std::string::npos) << page;
    EXPECT_NE(page.find("\\fB\\-\\-path\\fR \\fIFILE\\fR"), std::string::npos) << page;
}

// The temporary folder holds the completion script and is also bash's working directory, so file
// completion sees just what SetUp put there. A file and a folder that share the prefix "pic" tell
// file completion from folder completion.
class HostBashCompletion : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "needs bash";
        ASSERT_FALSE(folder.path().empty());
        script = folder.path() / "vexla-widget";
        write(script, bashCompletion(kProgram, hostCommandSyntaxes(), hostGlobalOptions()));
        write(folder.path() / "picture.png", "");
        fs::create_directory(folder.path() / "pictures");
    }

    // What bash offers for the last word of `words` (the program's name first).
    std::set<std::string> offered(const std::vector<std::string>& words) const {
        // After `-c` and its script, "bash" becomes `$0`, the completion file `$1` and the index
        // of the last word `$2`; `shift 2` leaves the words themselves. For {"vexla-widget", "re"}
        // COMP_CWORD is 1. Passing words as arguments keeps an empty last word and needs no
        // quoting. The two flags before `-c` keep startup files from adding to the result.
        std::vector<std::string> argv{"/bin/bash",
                                      "--norc",
                                      "--noprofile",
                                      "-c",
                                      "source \"$1\" || exit 3; COMP_CWORD=$2; shift 2; COMP_WORDS=(\"$@\"); "
                                      "_vexla_widget; printf '%s\\n' \"${COMPREPLY[@]}\"",
                                      "bash",
                                      script.string(),
                                      std::to_string(words.size() - 1)};
        argv.insert(argv.end(), words.begin(), words.end());
        hardening::ProgramOptions options;
        options.workingDirectory = folder.path().string();
        const auto run = hardening::runProgram(argv, options);
        EXPECT_TRUE(run.exitedWith(0)) << run.err;
        EXPECT_EQ(run.err, "");
        return lines(run.out);
    }

    TemporaryFolder folder{"completion-test"};
    fs::path script;
};

TEST_F(HostBashCompletion, OffersWhatTheTableAllows) {
    struct Case {
        std::vector<std::string> words;
        std::set<std::string> expected;
    };
    // Expected sets are exact, so an offer too many fails as well as one missing. "re" must leave
    // out `run`, for instance, and "pic" after --out-dir must leave out picture.png. FILE places
    // offer the folder too, since a file may lie inside it.
    const Case cases[] = {
        {{"vexla-widget", "re"}, {"render", "reload"}},
        {{"vexla-widget", "ch"}, {"check"}},
        {{"vexla-widget", "--"}, {"--require-sandbox", "--help", "--version"}},
        {{"vexla-widget", "render", "--fo"}, {"--format"}},
        {{"vexla-widget", "render", "--format", ""}, {"png", "svg", "pdf"}},
        {{"vexla-widget", "render", "--family", "m"}, {"medium"}},
        // Readline splits --family=m at the '='.
        {{"vexla-widget", "render", "--family", "=", "m"}, {"medium"}},
        {{"vexla-widget", "render", "--family", "="}, {"small", "medium"}},
        // Values before the word do not pass for the command.
        {{"vexla-widget", "render", "--family", "small", "--sc"}, {"--scale"}},
        {{"vexla-widget", "--require-sandbox", "check", "--k"}, {"--kind"}},
        {{"vexla-widget", "check", "--re"}, {"--require-sandbox"}},
        // FILE values and operands are files, DIR values folders; a free value has nothing to offer.
        {{"vexla-widget", "render", "--out", "pic"}, {"picture.png", "pictures"}},
        {{"vexla-widget", "run", "--out-dir", "pic"}, {"pictures"}},
        {{"vexla-widget", "check", "pic"}, {"picture.png", "pictures"}},
        {{"vexla-widget", "check", "--", "pic"}, {"picture.png", "pictures"}},
        {{"vexla-widget", "render", "--kind", "x"}, {}},
        {{"vexla-widget", "describe", ""}, {}},
        // help's operand is a command.
        {{"vexla-widget", "help", "ren"}, {"render"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(offered(c.words), c.expected);
    }
}

TEST_F(HostBashCompletion, OffersEveryCommandAndEachCommandsOwnOptions) {
    std::set<std::string> commands;
    for (const CommandSyntax& command : hostCommandSyntaxes()) {
        commands.insert(std::string(command.name));
        // --version is left out on purpose: it is offered for "--" before a command, as the table
        // above expects, but not once a command is given.
        std::set<std::string> options{"--help"};
        for (const OptionSyntax& option : hostGlobalOptions())
            options.insert("--" + std::string(option.name));
        for (const OptionSyntax& option : command.options) options.insert("--" + std::string(option.name));
        EXPECT_EQ(offered({"vexla-widget", std::string(command.name), "-"}), options) << command.name;
    }
    // An empty word in the command's place offers the commands alone, with no options mixed in.
    EXPECT_EQ(offered({"vexla-widget", ""}), commands);
}

}  // namespace
}  // namespace widgetkit
