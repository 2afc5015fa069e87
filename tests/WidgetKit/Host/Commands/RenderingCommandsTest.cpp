// The host's rendering commands end to end through the built vexla-widget (confined by its own
// sandbox, as users run it): render to PNG, SVG and PDF, the layout dump, click, run --once and
// the run loop's clean stop, usage errors (2) and runtime errors (1).
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// The path is fixed when the test is built. The tests start this program as a separate process, so
// they see only its output, its exit status and its files.
const std::string kBinary = VEXLA_WIDGET_BINARY;

// A widget.json form: score 62 (fair), junk to clean.
constexpr const char* kSnapshotJSON =
    R"({"date":"2026-03-02T09:41:00Z","healthScore":62,"issueCount":3,"safeJunk":6380000000,)"
    R"("diskTotal":994662584320,"diskFree":312400000000})";

using host_process::fileContents;
using host_process::hostEnvironment;

// Runs the host to its end with the given arguments and returns its exit status and both output
// streams. The 30 second limit keeps a host that hangs from blocking the whole test run.
hardening::ChildResult host(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{kBinary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    hardening::ProgramOptions options;
    options.timeout = std::chrono::milliseconds(30000);
    options.environment = hostEnvironment();
    return hardening::runProgram(argv, options);
}

// The file is closed when the temporary stream goes away at the end of the statement, so a host
// started next reads all of it.
void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads a PNG header number, most significant byte first: 00 00 02 D8 gives 2 * 256 + 216 = 728.
// Without the cast, a byte such as D8 could be sign-extended and fill the upper bits with ones.
// There is no bounds check, so the caller must first make sure that at + 4 bytes exist.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A missing key arrives here as an error result and gives false, where converting it directly
// would throw.
bool hasType(simdjson::simdjson_result<simdjson::dom::element> value, simdjson::dom::element_type type) {
    simdjson::dom::element element;
    return value.get(element) == simdjson::SUCCESS && element.type() == type;
}

// Each test gets a fresh folder with a valid snapshot in it. Tests that count the folder's files
// must allow for widget.json.
class HostRenderCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        snapshot = folder.path() / "widget.json";
        write(snapshot, kSnapshotJSON);
    }
    TemporaryFolder folder;
    fs::path snapshot;
};

TEST_F(HostRenderCommandLine, RendersPNGAtEachScaleAndSVGAndPDF) {
    struct Case {
        std::string file;
        std::vector<std::string> extra;
        std::string magic;
        std::uint32_t width;  // PNG pixels
    };
    // The medium widget is 364 points wide, and the first case shows that the default scale is 2:
    // 364 * 2 = 728 pixels. The .PNG case shows that the extension picks the format whatever its
    // letter case. A width of 0 marks the formats that have no pixel size to read.
    const Case cases[] = {
        {"medium.png", {}, "\x89PNG\r\n\x1a\n", 728},
        {"medium@1x.png", {"--scale", "1"}, "\x89PNG\r\n\x1a\n", 364},
        {"medium@3x.PNG", {"--scale", "3", "--appearance", "light"}, "\x89PNG\r\n\x1a\n", 1092},
        {"medium.svg", {"--rendering-mode", "accented"}, "<?xml", 0},
        {"medium.pdf", {}, "%PDF-", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> arguments{"render",
                                           "--family",
                                           "medium",
                                           "--snapshot",
                                           snapshot.string(),
                                           "--out",
                                           (folder.path() / c.file).string()};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const hardening::ChildResult result = host(arguments);
        ASSERT_TRUE(result.exitedWith(0)) << result.err;
        EXPECT_EQ(result.out, "");
        const std::string bytes = fileContents(folder.path() / c.file);
        // The size check comes first because the reads below reach up to byte 24.
        ASSERT_GE(bytes.size(), 32U);
        EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
        if (c.width != 0) {
            // A PNG starts with 8 signature bytes, then the first chunk's 4-byte length and 4-byte
            // type, so the width is at byte 16 and the height at byte 20.
            EXPECT_EQ(bigEndian(bytes, 16), c.width);
            // Multiplying before dividing keeps the integer result exact: 728 * 170 / 364 = 340,
            // and 1092 gives 510.
            EXPECT_EQ(bigEndian(bytes, 20), c.width * 170 / 364);
        }
    }
    // Nothing but the outputs is left in the folder: no temporary files.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
    // The extra one is the snapshot written by SetUp.
    EXPECT_EQ(files, std::size(cases) + 1);
}

TEST_F(HostRenderCommandLine, LayoutDumpGoesToStandardOutputOrAFile) {
    const fs::path out = folder.path() / "small.png";
    // No --family is given, so this also fixes the default: the small widget, 170 by 170 points.
    const hardening::ChildResult result =
        host({"render", "--snapshot", snapshot.string(), "--out", out.string(), "--layout", "-"});
    ASSERT_TRUE(result.exitedWith(0)) << result.err;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(result.out).get(root), simdjson::SUCCESS) << result.out;
    EXPECT_EQ(std::string_view(root["widgetURL"]), "vexlamac://open/health");
    const simdjson::dom::array frame = root["frame"];
    EXPECT_EQ(double(frame.at(2)), 170);
    EXPECT_EQ(double(frame.at(3)), 170);

    // Every node has a type and a frame; the texts say what they show.
    std::vector<std::string> texts;
    std::size_t nodes = 0;
    // A stack of nodes still to visit replaces recursion. The elements point into the parser's own
    // storage, so the parser must outlive the walk and must not parse anything else meanwhile.
    std::vector<simdjson::dom::element> pending{root};
    while (!pending.empty()) {
        const simdjson::dom::element node = pending.back();
        pending.pop_back();
        ++nodes;
        EXPECT_TRUE(hasType(node["type"], simdjson::dom::element_type::STRING));
        // The four numbers are x, y, width and height. A node without a frame makes this
        // expression throw, which also fails the test.
        EXPECT_EQ(node["frame"].get_array().size(), 4U);
        // Only nodes that carry a text must have the font size, line count and truncation flag;
        // for other nodes the block is skipped.
        if (std::string_view text; node["text"].get(text) == simdjson::SUCCESS) {
            texts.emplace_back(text);
            EXPECT_GT(double(node["fontSize"]), 0);
            EXPECT_GE(int64_t(node["lineCount"]), 1);
            EXPECT_TRUE(hasType(node["truncated"], simdjson::dom::element_type::BOOL));
        }
        if (simdjson::dom::array children; node["children"].get(children) == simdjson::SUCCESS) {
            for (const simdjson::dom::element child : children) pending.push_back(child);
        }
    }
    // Guards against a dump that is valid but nearly empty, for which the checks in the loop would
    // pass with little to look at.
    EXPECT_GT(nodes, 10U);
    // The texts come from the snapshot: the score 62, and diskFree 312400000000 shown in units of
    // 10^9 bytes with one decimal.
    for (const std::string expected : {"Vexla", "62", "312.4 GB free"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }

    const fs::path layout = folder.path() / "layout.json";
    ASSERT_TRUE(
        host({"render", "--snapshot", snapshot.string(), "--out", out.string(), "--layout", layout.string()})
            .exitedWith(0));
    // The same render is dumped once to standard output and once to a file, and the two must match
    // byte for byte.
    EXPECT_EQ(fileContents(layout), result.out);
}

TEST_F(HostRenderCommandLine, ClickOpensTheCleanLinkOnItAndTheHealthPageElsewhere) {
    // Find the link where the host laid it out.
    const hardening::ChildResult dump = host({"render", "--family", "medium", "--snapshot", snapshot.string(),
                                              "--out", (folder.path() / "m.png").string(), "--layout", "-"});
    ASSERT_TRUE(dump.exitedWith(0)) << dump.err;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    ASSERT_EQ(parser.parse(dump.out).get(root), simdjson::SUCCESS);
    // Stays empty until the walk meets the clean link, and then ends the loop. If the layout has
    // no such link, the assertion after the loop stops the test before the value is used.
    std::optional<std::string> at;
    std::vector<simdjson::dom::element> pending{root};
    while (!pending.empty() && !at) {
        const simdjson::dom::element node = pending.back();
        pending.pop_back();
        if (std::string_view link; node["url"].get(link) == simdjson::SUCCESS && link == "vexlamac://clean") {
            const simdjson::dom::array frame = node["frame"];
            // The centre of the link's frame: x 10, y 20, width 40, height 10 would give
            // "30.000000,25.000000". The point goes to click unchanged, which works only while the
            // dump gives frames in the whole widget's coordinates and not relative to the parent
            // node.
            at = std::to_string(double(frame.at(0)) + double(frame.at(2)) / 2) + "," +
                 std::to_string(double(frame.at(1)) + double(frame.at(3)) / 2);
        }
        if (simdjson::dom::array children; node["children"].get(children) == simdjson::SUCCESS) {
            for (const simdjson::dom::element child : children) pending.push_back(child);
        }
    }
    ASSERT_TRUE(at.has_value());

    // The click must use the same family and snapshot as the dump, or the link could lie elsewhere
    // than the point just worked out.
    const std::vector<std::string> entry{"--family", "medium", "--snapshot", snapshot.string()};
    auto click = [&](const std::string& point) {
        std::vector<std::string> arguments{"click", "--at", point};
        arguments.insert(arguments.end(), entry.begin(), entry.end());
        return host(arguments);
    };
    const hardening::ChildResult onLink = click(*at);
    ASSERT_TRUE(onLink.exitedWith(0)) << onLink.err;
    EXPECT_EQ(onLink.out, "vexlamac://clean\n");
    // The first and last possible corners are included: 0,0 belongs to the widget, and 363.5,169.5
    // lies just inside its 364 by 170 points.
    for (const std::string elsewhere : {"62,85", "0,0", "363.5,169.5", "200,20"}) {
        const hardening::ChildResult result = click(elsewhere);
        ASSERT_TRUE(result.exitedWith(0)) << result.err;
        EXPECT_EQ(result.out, "vexlamac://open/health\n") << elsewhere;
    }
    // The empty state has no clean link anywhere.
    const hardening::ChildResult empty = host({"click", "--family", "medium", "--empty", "--at", *at});
    ASSERT_TRUE(empty.exitedWith(0)) << empty.err;
    EXPECT_EQ(empty.out, "vexlamac://open/health\n");
}

TEST_F(HostRenderCommandLine, UsageErrorsExitTwoWithAMessage) {
    const std::string out = (folder.path() / "x.png").string();
    const std::string file = snapshot.string();
    const fs::path existing = folder.path() / "existing.png";
    write(existing, "kept");
    const fs::path alias = folder.path() / "alias.json";
    // A second name for existing.png with another extension, so that comparing the two paths as
    // text would not reveal that they are one file.
    fs::create_symlink(existing, alias);
    // The click cases probe the edges of a point: one number, no numbers, a NaN, and positions
    // outside. With no family the widget is 170 points wide, so x = 170 is already one step too
    // far. The run case with an unknown kind names a nested folder that does not exist, to show
    // that the kind is checked before folders are made.
    const std::vector<std::vector<std::string>> cases{
        {"render"},
        {"render", "--empty", "--out", (folder.path() / "x.gif").string()},
        {"render", "--empty", "--out", (folder.path() / "noextension").string()},
        {"render", "--empty", "--snapshot", file, "--out", out},
        {"render", "--request", "timeline", "--empty", "--out", out},
        {"render", "--snapshot", file, "--preview", "--out", out},
        {"render", "--request", "later", "--out", out},
        {"render", "--empty", "--scale", "4", "--out", out},
        {"render", "--empty", "--appearance", "blue", "--out", out},
        {"render", "--empty", "--rendering-mode", "vibrant", "--out", out},
        {"render", "--empty", "--family", "large", "--out", out},
        {"render", "--empty", "--out", out, "--layout"},
        {"click", "--empty"},
        {"click", "--empty", "--at", "12"},
        {"click", "--empty", "--at", "a,b"},
        {"click", "--empty", "--at", "10,nan"},
        {"click", "--empty", "--at", "170,10"},
        {"click", "--empty", "--family", "medium", "--at", "10,-1"},
        {"run"},
        {"run", "--out-dir", folder.path().string(), "--family", "small"},
        {"run", "--out-dir", (folder.path() / "a" / "b" / "c").string(), "--kind", "nope"},
        {"render", "--empty", "--kind", "nope", "--out", out},
        // One file named twice, by the same or another name for it.
        {"render", "--empty", "--out", out, "--layout", out},
        {"render", "--empty", "--out", out, "--layout", (folder.path() / "." / "x.png").string()},
        {"render", "--empty", "--out", existing.string(), "--layout", alias.string()},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const hardening::ChildResult result = host(arguments);
        EXPECT_TRUE(result.exitedWith(2)) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("vexla-widget: "), std::string::npos) << result.err;
    }
    // A usage error touches nothing: no output, no folder made on the way.
    EXPECT_FALSE(fs::exists(out));
    // The first folder that run would have had to make for a/b/c, so its absence shows that none
    // of the three was made.
    EXPECT_FALSE(fs::exists(folder.path() / "a"));
    // Reached through both of its names in the last case, the file must still hold what it held
    // before.
    EXPECT_EQ(fileContents(existing), "kept");
}

TEST_F(HostRenderCommandLine, ASnapshotFileThatIsNotASnapshotExitsOne) {
    const fs::path notJSON = folder.path() / "not.json";
    write(notJSON, "healthScore: 92");
    const fs::path wrongShape = folder.path() / "wrong.json";
    // Two things are wrong here, the missing date and a score given as a string. The expected
    // message names the date, so that is the fault reported first.
    write(wrongShape, R"({"healthScore":"92"})");
    const fs::path truncated = folder.path() / "truncated.json";
    // The first 40 characters end inside the key "healthScore", after `"healthSc`. The parser
    // therefore runs out of text at byte 40, the position the message must give.
    write(truncated, std::string(kSnapshotJSON).substr(0, 40));
    const fs::path folderInstead = folder.path() / "dir.json";
    // A folder with a .json name can be opened for reading, but reading from it fails, which
    // exercises a different failure from the missing file.
    fs::create_directory(folderInstead);
    const std::string out = (folder.path() / "x.png").string();
    // Each fault is named: the system's reason for a file that cannot be read, the first fault of a
    // file that is not a snapshot.
    const std::pair<fs::path, std::string> cases[] = {
        {notJSON, "at byte 0"},
        {wrongShape, "key \"date\""},
        {truncated, "at byte 40"},
        {folderInstead, "Is a directory"},
        {folder.path() / "missing.json", "No such file or directory"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file.string());
        for (const std::string command : {"render", "click"}) {
            std::vector<std::string> arguments{command, "--snapshot", file.string()};
            // Each command gets the option it cannot do without. Leaving it out would be a usage
            // error with exit 2 and would hide the snapshot's fault. The point 10,10 lies inside
            // the default widget for the same reason.
            if (command == "render") {
                arguments.insert(arguments.end(), {"--out", out});
            } else {
                arguments.insert(arguments.end(), {"--at", "10,10"});
            }
            const hardening::ChildResult result = host(arguments);
            EXPECT_TRUE(result.exitedWith(1)) << result.err;
            EXPECT_NE(result.err.find(file.string()), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        }
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(HostRenderCommandLine, AnOutputThatCannotBeWrittenExitsOneAndWritesNothing) {
    const fs::path picture = folder.path() / "x.png";
    const fs::path layout = folder.path() / "l.json";
    // Both outputs exist beforehand with known contents, so a failed run that empties, replaces or
    // removes either of them is noticed.
    write(picture, "old picture");
    write(layout, "old layout");
    const fs::path folderNamed = folder.path() / "taken.png";
    fs::create_directory(folderNamed);
    // Common Linux file systems limit one name to 255 bytes; 300 letters plus the extension go
    // past that.
    const std::string longName(300, 'n');
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    // The first four cases fail on the picture alone. The last two pair one good path with one bad
    // path, in both orders, so the host cannot pass by writing the good one first and finding the
    // other's failure afterwards. A new file in /proc is refused even to root.
    const Case cases[] = {
        {{"render", "--empty", "--out", (folder.path() / "missing-folder" / "x.png").string()},
         "No such file or directory"},
        {{"render", "--empty", "--out", "/proc/x.png"}, ""},
        {{"render", "--empty", "--out", (folder.path() / (longName + ".png")).string()},
         "File name too long"},
        {{"render", "--empty", "--out", folderNamed.string()}, "Is a directory"},
        // The picture could be written, the layout not: neither is.
        {{"render", "--empty", "--out", picture.string(), "--layout",
          (folder.path() / "missing-folder" / "l.json").string()},
         "No such file or directory"},
        // The layout could be written, the picture not: neither is.
        {{"render", "--empty", "--out", (folder.path() / "missing-folder" / "x.png").string(), "--layout",
          layout.string()},
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const hardening::ChildResult result = host(c.arguments);
        EXPECT_TRUE(result.exitedWith(1)) << result.err;
        EXPECT_NE(result.err.find("cannot write '"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        // Checked after each case and not once at the end, so that the trace names the command
        // line that did the damage.
        EXPECT_EQ(fileContents(picture), "old picture");
        EXPECT_EQ(fileContents(layout), "old layout");
    }
}

// A reader that has gone away is an output error like a full disk: a message and exit 1, never a
// silent death by SIGPIPE.
TEST_F(HostRenderCommandLine, AClosedPipeOnStandardOutputExitsOneWithAMessage) {
    // Each of these commands prints something when it succeeds: JSON, a link or the paths of the
    // pictures. A command that prints nothing would never notice the closed pipe.
    const std::vector<std::vector<std::string>> cases{
        {"describe"},
        {"timeline"},
        {"render", "--empty", "--out", (folder.path() / "x.png").string(), "--layout", "-"},
        {"click", "--empty", "--at", "10,10"},
        {"run", "--once", "--out-dir", (folder.path() / "run").string()},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        std::vector<std::string> argv{kBinary};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        hardening::ProgramOptions options;
        options.environment = hostEnvironment();
        options.timeout = std::chrono::milliseconds(30000);
        options.beforeExec = [] {
            // Standard output is a pipe nobody reads any more, with the default action for SIGPIPE.
            int ends[2];
            // Exit status 126 differs from the expected 1, so a pipe that could not be made does
            // not pass for the host's own error.
            if (pipe(ends) != 0) _exit(126);
            close(ends[0]);
            // Replaces the standard output set up for the child. With the read end closed, a write
            // raises SIGPIPE, or fails with EPIPE where that signal is ignored or blocked.
            dup2(ends[1], STDOUT_FILENO);
            // An ignored signal stays ignored across exec. Setting the default here means the host
            // cannot pass merely because the test runner ignored SIGPIPE.
            signal(SIGPIPE, SIG_DFL);
        };
        const hardening::ChildResult result = hardening::runProgram(argv, options);
        // Checked apart from the exit status, so that a death by signal is reported with its
        // number and not just as a wrong status.
        EXPECT_FALSE(result.signal.has_value()) << "ended by signal " << result.signal.value_or(0);
        EXPECT_TRUE(result.exitedWith(1)) << result.err;
        EXPECT_NE(result.err.find("cannot write the output: Broken pipe"), std::string::npos) << result.err;
    }
}

// With fs.protected_symlinks off the kernel follows any link; the host still refuses one that another
// user planted in a sticky, world-writable folder, and follows those of the user or the folder's owner.
TEST_F(HostRenderCommandLine, OutputsAreNotReachedThroughAnotherUsersLinkInASharedFolder) {
    // Only a privileged process may give a link to another user, so the planted case cannot be set
    // up otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "making a link owned by another user needs root";
    const fs::path shared = folder.path() / "tmp";
    fs::create_directory(shared);
    // Sets the sticky bit and write permission for everyone, as on /tmp. An explicit chmod is
    // needed because the mode of a newly made folder is reduced by the umask.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const fs::path victim = folder.path() / "victim";
    fs::create_directory(victim);
    // The kernel accepts a bare number as an owner, so no account with this id has to exist.
    constexpr uid_t stranger = 54321;
    struct Case {
        std::string name;
        uid_t owner;
        bool followed;
    };
    // The first link belongs to neither the user nor the folder's owner and must be refused. The
    // second belongs to root, who is both here, and must be followed.
    const Case cases[] = {{"planted", stranger, false}, {"own", geteuid(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path link = shared / c.name;
        fs::create_directory_symlink(victim, link);
        // lchown changes the link itself. Plain chown would follow it and give the victim folder
        // away, leaving the link with its old owner.
        ASSERT_EQ(lchown(link.c_str(), c.owner, c.owner), 0);
        const fs::path outDir = link / ("run-" + c.name);
        // Three ways through the link: the folder that run makes, the picture and the layout. In
        // the third the picture goes to an ordinary path, so a refusal there can only come from
        // the layout.
        for (const auto& arguments :
             {std::vector<std::string>{"run", "--once", "--out-dir", outDir.string()},
              std::vector<std::string>{"render", "--empty", "--out", (link / (c.name + ".png")).string()},
              std::vector<std::string>{"render", "--empty", "--out", (folder.path() / "ok.png").string(),
                                       "--layout", (link / (c.name + ".json")).string()}}) {
            SCOPED_TRACE(::testing::PrintToString(arguments));
            const hardening::ChildResult result = host(arguments);
            if (c.followed) {
                EXPECT_TRUE(result.exitedWith(0)) << result.err;
            } else {
                EXPECT_TRUE(result.exitedWith(1)) << result.err;
                EXPECT_NE(result.err.find("will not follow the link '" + link.string() + "'"),
                          std::string::npos)
                    << result.err;
            }
        }
        // Looks in the folder the link points to, where a followed link would have put the output,
        // so the message alone is not taken as proof of a refusal.
        EXPECT_EQ(fs::exists(victim / ("run-" + c.name)), c.followed);
        EXPECT_EQ(fs::exists(victim / (c.name + ".png")), c.followed);
        EXPECT_EQ(fs::exists(victim / (c.name + ".json")), c.followed);
    }
}

TEST_F(HostRenderCommandLine, RunOncePrintsBothPicturesAndLeavesThemWhole) {
    // Neither of the two folder levels exists yet; run has to make both.
    const fs::path out = folder.path() / "out" / "nested";
    const hardening::ChildResult result = host({"run", "--once", "--out-dir", out.string()});
    ASSERT_TRUE(result.exitedWith(0)) << result.err;
    // The order is part of the check: small first, then medium, one path to a line.
    EXPECT_EQ(result.out, (out / "small.png").string() + "\n" + (out / "medium.png").string() + "\n");
    // Both widths are at scale 2: 170 * 2 = 340 and 364 * 2 = 728.
    for (const auto& [name, width] : {std::pair{"small.png", 340U}, std::pair{"medium.png", 728U}}) {
        const std::string bytes = fileContents(out / name);
        ASSERT_GE(bytes.size(), 24U) << name;
        // Skips the first byte of the signature, 0x89, which is not a letter.
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
        EXPECT_EQ(bigEndian(bytes, 16), width);
    }
}

// The loop keeps the process until it is told to stop, and a stop ends it at once and cleanly.
TEST_F(HostRenderCommandLine, RunLoopStopsCleanlyOnSIGINTAndSIGTERM) {
    for (const int stop : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stop);
        // Each signal gets its own folder, so the pictures checked at the end cannot be left over
        // from the earlier round.
        const fs::path out = folder.path() / ("loop" + std::to_string(stop));
        // Everything the child needs is made before the fork: it only calls async-signal-safe functions.
        const std::vector<std::string> environment = hostEnvironment();
        // The entries only borrow the strings in `environment`, which must stay alive and
        // unchanged until the exec. The closing null pointer marks the end of the list for execle.
        std::vector<char*> envp;
        for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        int pipeEnds[2];
        // Close-on-exec keeps the host from inheriting the two original descriptors. The copy that
        // dup2 makes as standard output does not carry the flag, so that one stays open.
        ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDERR_FILENO);
            // The argument list ends with a null pointer, cast because a variadic call does not
            // convert it, and the environment follows after it.
            execle(kBinary.c_str(), kBinary.c_str(), "run", "--out-dir", out.c_str(),
                   static_cast<char*>(nullptr), envp.data());
            // Reached only if the exec fails. _exit leaves out the exit handlers and buffered
            // output that the child copied from the test process, which exit would run and flush a
            // second time.
            _exit(127);
        }
        // While the parent holds a write end, read cannot report end of file, so a host that died
        // early would be noticed only at the deadline.
        close(pipeEnds[1]);
        // Both pictures announced, then the process waits for the reload date, 30 minutes away.
        std::string printed;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Two newlines mean that both paths are complete. A single read may bring half a line or
        // both at once, so the text is gathered until then.
        while (std::count(printed.begin(), printed.end(), '\n') < 2 &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready{pipeEnds[0], POLLIN, 0};
            // Waits at most 100 ms at a time, so the deadline is looked at again even when the
            // host prints nothing.
            if (poll(&ready, 1, 100) > 0) {
                char buffer[512];
                const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
                // Zero means the host has closed its output, normally by ending, and a negative
                // value is a read error. Either way the check below shows what had arrived.
                if (n <= 0) break;
                printed.append(buffer, static_cast<std::size_t>(n));
            }
        }
        EXPECT_EQ(printed, (out / "small.png").string() + "\n" + (out / "medium.png").string() + "\n");
        usleep(200'000);
        int status = 0;
        // With WNOHANG, 0 means the child is still running. The pause before it gives a host that
        // would quit after its first pictures the time to do so.
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the loop ended by itself";
        kill(pid, stop);
        const auto stopDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        pid_t done = 0;
        // Asks every 10 ms and does not block, so a host that ignores the signal cannot hold the
        // test beyond 5 seconds.
        while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < stopDeadline) {
            usleep(10'000);
        }
        if (done == 0) {
            // SIGKILL cannot be caught or ignored, so the blocking wait after it returns, and no
            // child is left behind for the next round.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the loop did not stop within 5 s";
        } else {
            // Left to its default action, either signal would end the process by signal, and
            // WIFEXITED would be false. Status 0 therefore shows that the host handled the signal
            // and left by itself.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        close(pipeEnds[0]);
        // Stopping must not take away the pictures already announced.
        EXPECT_TRUE(fs::exists(out / "small.png"));
        EXPECT_TRUE(fs::exists(out / "medium.png"));
    }
}

}  // namespace
