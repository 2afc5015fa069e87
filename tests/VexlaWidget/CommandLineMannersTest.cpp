// The command line's manners, in-process with the widget's own bundle (and once through the built
// binary, for its standard streams): --version, usage errors that point to the command's own help,
// `--snapshot -`, `--out -` and `--format`, and `check FILE`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/InProcessExtension.h"
#include "Support/RecordingHostOutput.h"
#include "Support/TemporaryFolder.h"
#include "VexlaWidget/VexlaWidget.h"
#include "WidgetKit/Host/Commands/CommandDispatcher.h"
#include "WidgetKit/Host/Commands/HostOutput.h"

namespace vexla {
namespace {

namespace fs = std::filesystem;
using widgetkit::HostStatus;

// Has no lastClean. The valid.json case of the check test spells out these numbers again, so a
// change here has to be made there as well.
constexpr const char* kSnapshotJSON =
    R"({"date":"2026-03-02T09:41:00Z","healthScore":62,"issueCount":3,"safeJunk":6380000000,)"
    R"("diskTotal":994662584320,"diskFree":312400000000})";

using RecordingOutput = host_test::RecordingHostOutput;
using Outcome = host_test::CommandOutcome;

// Runs one command line inside the test process and returns its status with what it wrote to each
// stream. Output and context are new on every call, so no text carries over from one call to the
// next. The arguments leave out the program name, which the context is given separately.
Outcome host(const std::vector<std::string>& arguments) {
    RecordingOutput output;
    const widgetkit::WidgetBundleContent bundle = VexlaWidgets{}.body();
    const widgetkit::CommandContext context(bundle, "vexla-widget", output, {},
                                            host_test::inProcessStarter(bundle));
    const HostStatus status = widgetkit::dispatchCommandLine(context, arguments);
    return {status, output.out, output.err};
}

// A file that cannot be opened gives an empty string and no error; callers notice through the
// comparison or prefix check they make on the result.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CommandLineManners, VersionIsTheProjectsOwn) {
    // The expected number is read from the build script at run time, so raising the version there
    // needs no change here. The text is kept in a variable because the match points into it and is
    // used throughout the loop.
    const std::string lists = contents(fs::path(VEXLA_SOURCE_DIR) / "CMakeLists.txt");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(lists, match, std::regex(R"(project\(VexlaWidget VERSION ([0-9.]+))")));
    // The second form shows that --version is answered before the command's own demands are
    // checked: render alone is a usage error, as the next test has it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"render", "--version"}}) {
        const Outcome outcome = host(arguments);
        EXPECT_EQ(outcome.status, HostStatus::success);
        EXPECT_EQ(outcome.out, "vexla-widget " + match[1].str() + "\n");
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(CommandLineManners, MisusePointsToTheHelpThatApplies) {
    // Once a command is recognised, a mistake in its options, values or operands leads to that
    // command's help. With an unknown command or none at all there is no such page, and the hint
    // names the general one.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"timeline", "--bogus"}, "Try 'vexla-widget timeline --help'."},
        {{"snapshot", "--family", "large"}, "Try 'vexla-widget snapshot --help'."},
        {{"render"}, "Try 'vexla-widget render --help'."},
        {{"render", "--out", "picture.gif"}, "Try 'vexla-widget render --help'."},
        {{"click", "--at", "nowhere"}, "Try 'vexla-widget click --help'."},
        {{"check", "a", "b"}, "Try 'vexla-widget check --help'."},
        {{"frobnicate"}, "Try 'vexla-widget --help'."},
        {{}, "Try 'vexla-widget --help'."},
    };
    for (const auto& [arguments, hint] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Outcome outcome = host(arguments);
        EXPECT_EQ(outcome.status, HostStatus::usageError);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("vexla-widget: ")) << outcome.err;
        // The hint must be the last line and stand on a line of its own, so the explanation comes
        // before it.
        EXPECT_TRUE(outcome.err.ends_with("\n" + hint + "\n")) << outcome.err;
    }
}

class StandardOutputRender : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
        // its files relative to an empty path.
        ASSERT_FALSE(folder.path().empty());
        snapshot = (folder.path() / "widget.json").string();
        write(snapshot, kSnapshotJSON);
    }
    // The fixture is built anew for each test, and so is this folder; pictures written by one test
    // are not there for the next.
    TemporaryFolder folder{"manners-test"};
    std::string snapshot;
};

// The picture on standard output is the one the file would hold, PNG unless --format says otherwise.
TEST_F(StandardOutputRender, WritesThePictureAFileWouldHold) {
    struct Case {
        std::vector<std::string> format;
        std::string file;
        std::string magic;
    };
    // The first two rows expect the same result, which is what makes PNG the default. In the run
    // to a file no --format is given, so there the extension picks the format.
    const Case cases[] = {
        {{}, "picture.png", "\x89PNG\r\n\x1a\n"},
        {{"--format", "png"}, "picture.png", "\x89PNG\r\n\x1a\n"},
        {{"--format", "svg"}, "picture.svg", "<?xml"},
        {{"--format", "pdf"}, "picture.pdf", "%PDF-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Ends with --out and no value on purpose: the copy below gets the dash and the format
        // options, while this one later gets the file's path. The copy must be taken before either
        // is added.
        std::vector<std::string> arguments{"render", "--family", "medium", "--snapshot", snapshot, "--out"};
        std::vector<std::string> toOutput = arguments;
        toOutput.emplace_back("-");
        toOutput.insert(toOutput.end(), c.format.begin(), c.format.end());
        const Outcome piped = host(toOutput);
        ASSERT_EQ(piped.status, HostStatus::success) << piped.err;
        arguments.push_back((folder.path() / c.file).string());
        ASSERT_EQ(host(arguments).status, HostStatus::success);
        EXPECT_TRUE(piped.out.starts_with(c.magic));
        // The same pixels; an SVG's and a PDF's identifiers and dates differ from one drawing to the next.
        if (c.file.ends_with(".png")) {
            // Compared inside EXPECT_TRUE, so a mismatch does not print two binary pictures into
            // the test log.
            EXPECT_TRUE(piped.out == contents(folder.path() / c.file));
        }
    }
}

TEST_F(StandardOutputRender, FormatAndStreamsMustAgree) {
    // Four different refusals: two outputs wanting one stream, a format that contradicts the
    // extension, a format that is not known, and a name with neither extension nor format to go
    // by. The message is checked as well as the status, since the status is the same for all of
    // them.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--out", "-", "--layout", "-"}, "cannot both write to standard output"},
        {{"--out", "picture.png", "--format", "svg"}, "does not go with the file name 'picture.png'"},
        {{"--out", "picture", "--format", "jpeg"}, "bad value 'jpeg'"},
        {{"--out", "picture"}, "cannot tell the format of 'picture'"},
    };
    for (const auto& [options, message] : refused) {
        SCOPED_TRACE(testing::PrintToString(options));
        std::vector<std::string> arguments{"render", "--snapshot", snapshot};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome outcome = host(arguments);
        EXPECT_EQ(outcome.status, HostStatus::usageError);
        EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
    }
    // A name without an extension takes the format it is given; the layout may go to standard
    // output beside a picture file.
    const fs::path picture = folder.path() / "picture";
    // The two outputs go to different places here, so the picture must be in the file and standard
    // output must begin with the layout's opening brace.
    const Outcome named = host(
        {"render", "--snapshot", snapshot, "--out", picture.string(), "--format", "svg", "--layout", "-"});
    ASSERT_EQ(named.status, HostStatus::success) << named.err;
    EXPECT_TRUE(contents(picture).starts_with("<?xml"));
    EXPECT_TRUE(named.out.starts_with("{")) << named.out;
}

// Through the built binary: the snapshot from standard input, the picture to standard output, the same
// bytes as through files.
TEST_F(StandardOutputRender, PipesThroughTheBinary) {
    const fs::path file = folder.path() / "picture.png";
    hardening::ProgramOptions options;
    options.environment = host_process::hostEnvironment();
    // Writes the reference picture through the binary as well, so both sides of the later
    // comparison come from the same program and environment.
    ASSERT_TRUE(hardening::runProgram(
                    {VEXLA_WIDGET_BINARY, "render", "--snapshot", snapshot, "--out", file.string()}, options)
                    .exitedWith(0));
    // Set after the first run, which reads its snapshot by path and needs no redirect. A failed
    // open or dup2 ends the child with 124, which the success check below then reports.
    options.beforeExec = [this] {
        const int descriptor = ::open(snapshot.c_str(), O_RDONLY);
        if (descriptor < 0 || ::dup2(descriptor, STDIN_FILENO) < 0) ::_exit(124);
    };
    const auto piped =
        hardening::runProgram({VEXLA_WIDGET_BINARY, "render", "--snapshot", "-", "--out", "-"}, options);
    ASSERT_TRUE(piped.exitedWith(0)) << piped.err;
    // Standard output is carrying the picture, and standard error must stay empty too when all
    // goes well.
    EXPECT_EQ(piped.err, "");
    EXPECT_TRUE(piped.out == contents(file));
    // Standard input that is not a snapshot is refused as a file would be.
    options.beforeExec = [] {
        // /dev/null gives end of file at once, so the program receives an empty snapshot.
        const int descriptor = ::open("/dev/null", O_RDONLY);
        if (descriptor < 0 || ::dup2(descriptor, STDIN_FILENO) < 0) ::_exit(124);
    };
    const auto empty =
        hardening::runProgram({VEXLA_WIDGET_BINARY, "render", "--snapshot", "-", "--out", "-"}, options);
    EXPECT_TRUE(empty.exitedWith(1));
    // On refusal nothing may reach standard output, or the next program in a pipe would take it
    // for the start of a picture.
    EXPECT_EQ(empty.out, "");
    EXPECT_NE(empty.err.find("is not a widget snapshot"), std::string::npos) << empty.err;
}

TEST(CheckCommand, ReportsTheFileItIsGiven) {
    const TemporaryFolder folder("check-test");
    struct Case {
        std::string name;
        std::optional<std::string> content;  // absent: no such file
        HostStatus status;
        // What must follow the line naming the file. It is compared as a prefix, so the not-json
        // case can stop after the word fault and leave the parser's wording open.
        std::string out;
    };
    // The wrong-type offset is where the value starts, counted from zero: 8 bytes for the brace
    // and date key, 22 for the date, 1 comma and 14 for the healthScore key make 45. A key that is
    // absent has no place of its own, and the report gives 0, where the object begins.
    const Case cases[] = {
        {"valid.json", kSnapshotJSON, HostStatus::success,
         "readable: yes\nsnapshot:\n    date: 2026-03-02T09:41:00Z\n    healthScore: 62\n    issueCount: 3\n"
         "    safeJunk: 6380000000\n    diskTotal: 994662584320\n    diskFree: 312400000000\n"},
        // The optional keys absent, and a null for one, read as absent.
        {"minimal.json",
         R"({"date":"2026-03-02T09:41:00Z","healthScore":95,"issueCount":0,"diskTotal":1,"diskFree":1,)"
         R"("lastClean":null})",
         HostStatus::success,
         "readable: yes\nsnapshot:\n    date: 2026-03-02T09:41:00Z\n    healthScore: 95\n    issueCount: 0\n"
         "    diskTotal: 1\n    diskFree: 1\n"},
        {"wrong-type.json",
         R"({"date":"2026-03-02T09:41:00Z","healthScore":"62","issueCount":3,"diskTotal":1,"diskFree":1})",
         HostStatus::runtimeError,
         "readable: yes\nfault: key \"healthScore\": expected an integer, at byte 45\n"},
        {"missing-key.json", R"({"date":"2026-03-02T09:41:00Z","healthScore":62})", HostStatus::runtimeError,
         "readable: yes\nfault: key \"issueCount\": expected a value (required key missing), at byte 0\n"},
        {"not-json.json", "{\"date\":", HostStatus::runtimeError, "readable: yes\nfault: "},
        {"absent.json", std::nullopt, HostStatus::runtimeError, "readable: no (No such file or directory)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path() / c.name;
        // The absent case writes nothing, so the path it passes on names no file. An empty string
        // would be different: it would create an empty file.
        if (c.content) write(file, *c.content);
        const Outcome outcome = host({"check", file.string()});
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_TRUE(outcome.out.starts_with("file: " + file.string() + "\n" + c.out)) << outcome.out;
        // Faults and unreadable files are the command's result and belong to its report on
        // standard output; standard error stays empty even when the status is runtimeError.
        EXPECT_EQ(outcome.err, "");
    }
}

}  // namespace
}  // namespace vexla
