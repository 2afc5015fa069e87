// `check` through the built binary, run as a throwaway user whose real home is a prepared folder:
// it names the real home's widget.json and reads it as the widget does, so for every kind of file
// it holds a snapshot exactly when the widget shows one (the `snapshot` request, confined as on the
// desktop) and, wherever confinement does not stand between them, exactly when
// WidgetSnapshot::load finds one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "Support/ThrowawayUser.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace {

namespace fs = std::filesystem;
using vexla::WidgetSnapshot;

// 134 bytes as written, with no line break at the end. The two size cases below pad it with
// spaces, which JSON allows after a value, so only the length can tell them from the plain valid
// file. It has no lastClean, which is why no such line appears in what the checks expect.
const std::string kValid =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":1,"safeJunk":4200000000,)"
    R"("diskTotal":494000000000,"diskFree":128000000000})";

// The stream is a temporary, so it is closed and flushed at the end of this statement, and a child
// process started afterwards sees all the bytes. Binary mode keeps byte offsets in fault messages
// equal to offsets in the literal.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One way the path of widget.json can look when the command meets it. The expected result is not
// stored: the test derives it from the snapshot request, so a new case needs just a name and an
// arrangement.
struct StoredFile {
    const char* name;
    // Gets the full path of widget.json, whose parent folder already exists, and may leave a file,
    // folder, FIFO, link or nothing there. An ASSERT inside it returns from the lambda alone; the
    // test body goes on.
    std::function<void(const fs::path& file)> arrange;
    // A link out of the folder the entitlements open: the confined widget cannot follow it, an
    // unconfined load can.
    bool outsideTheEntitlements = false;
};

const std::vector<StoredFile>& storedFiles() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid while the test loops over it.
    static const std::vector<StoredFile> cases = {
        {"valid", [](const fs::path& file) { writeFile(file, kValid); }},
        {"not JSON", [](const fs::path& file) { writeFile(file, "{\"date\":"); }},
        {"a string for a number",
         [](const fs::path& file) {
             // Well-formed JSON whose score is quoted, so what is tried here is the type check on
             // a key and not the parser.
             writeFile(file, R"({"date":"2024-05-01T09:30:00Z","healthScore":"92"})");
         }},
        {"empty", [](const fs::path& file) { writeFile(file, ""); }},
        {"valid but over a mebibyte",
         [](const fs::path& file) { writeFile(file, kValid + std::string(std::size_t{1} << 20U, ' ')); }},
        {"valid with room to spare",
         [](const fs::path& file) {
             // 134 + 1048576 - 1024 = 1047686 bytes, 890 short of a mebibyte. Paired with the case
             // above it, at 1048710 bytes, it shows whether size alone makes the difference.
             writeFile(file, kValid + std::string((std::size_t{1} << 20U) - 1024, ' '));
         }},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }},
        {"missing", [](const fs::path& /*file*/) {}},
        {"a link beside it",
         [](const fs::path& file) {
             // The target sits in the same folder as the link, so following it does not leave what
             // the confined widget may read.
             writeFile(file.parent_path() / "elsewhere.json", kValid);
             fs::create_symlink("elsewhere.json", file);
         }},
        {"a link out of the folder",
         [](const fs::path& file) {
             // Three parents up from the file, two folders above the one that holds it. For
             // a/b/c/widget.json this writes a/elsewhere.json, and the link's ../../ is resolved
             // from a/b/c, so both name the same file. Change one and the other must follow, or
             // the link dangles and the case tests a missing file instead.
             writeFile(file.parent_path().parent_path().parent_path() / "elsewhere.json", kValid);
             fs::create_symlink("../../elsewhere.json", file);
         },
         true},
    };
    return cases;
}

TEST(CheckCommandAsTheUser, HoldsASnapshotExactlyWhenTheWidgetShowsOne) {
    // Each case gets its own user and home, so a link target or folder left by one arrangement
    // cannot influence the next.
    for (const StoredFile& stored : storedFiles()) {
        SCOPED_TRACE(stored.name);
        const hardening::ThrowawayUser user;
        if (!user.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
        const fs::path file = WidgetSnapshot::file(user.home());
        fs::create_directories(file.parent_path());
        // The parent folder has to exist before this call, since the arrangements create just the
        // last path component. The home is handed to the user afterwards, once everything the test
        // process put there is in place.
        stored.arrange(file);
        user.ownHome();
        const std::string binary = user.install(VEXLA_WIDGET_BINARY).string();

        const auto check = user.run({binary, "check"});
        const auto shown = user.run({binary, "snapshot"});
        // The request must succeed even when there is no snapshot to show. Without this stop, a
        // run that failed with empty output would lack the null marker and be counted as showing
        // one.
        ASSERT_TRUE(shown.exitedWith(0)) << shown.err;
        // The widget's own answer is the yardstick: a null snapshot in the output means the empty
        // state, anything else means it read one.
        const bool widgetShowsOne = shown.out.find("\"snapshot\":null") == std::string::npos;
        EXPECT_EQ(check.exitedWith(0), widgetShowsOne) << check.out << check.err;
        // Narrows the failing side: a crash or a usage error would also differ from 0 and so
        // satisfy the comparison above when the widget shows nothing.
        EXPECT_TRUE(check.exitedWith(0) || check.exitedWith(1)) << check.err;
        EXPECT_EQ(check.err, "");
        EXPECT_TRUE(check.out.starts_with("file: " + file.string() + "\nreadable: ")) << check.out;
        EXPECT_NE(check.out.find(widgetShowsOne ? "\nsnapshot:\n    date: " : "\nreadable: "),
                  std::string::npos)
            << check.out;
        // The load runs in the test process, which is not confined, so it can follow the link out
        // of the folder while the widget cannot. The two answers would rightly differ there, and
        // the comparison is left out.
        if (!stored.outsideTheEntitlements) {
            EXPECT_EQ(WidgetSnapshot::load(user.home()).has_value(), widgetShowsOne);
        }
    }
}

TEST(CheckCommandAsTheUser, SaysWhatKeepsAFileFromBeingASnapshot) {
    const hardening::ThrowawayUser user;
    if (!user.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
    const std::string binary = user.install(VEXLA_WIDGET_BINARY).string();
    // Worked out before anything exists at that path; the first run below depends on the folder
    // not having been made yet.
    const std::string file = WidgetSnapshot::file(user.home()).string();

    const auto missing = user.run({binary, "check"});
    EXPECT_TRUE(missing.exitedWith(1));
    // The whole output is compared, so the system's reason must be there and no fault or snapshot
    // line may follow it.
    EXPECT_EQ(missing.out, "file: " + file + "\nreadable: no (No such file or directory)\n");

    fs::create_directories(fs::path(file).parent_path());
    // The value -1.5 is both negative and fractional. Counting from zero, the text before it takes
    // 8 bytes for the brace and date key, 22 for the date, 1 comma, 14 for the healthScore key, 2
    // for 92, 1 comma and 13 for the issueCount key: 61, the offset the message below names.
    writeFile(file, R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":-1.5})");
    user.ownHome();
    const auto fault = user.run({binary, "check"});
    EXPECT_TRUE(fault.exitedWith(1));
    EXPECT_EQ(fault.out, "file: " + file +
                             "\nreadable: yes\nfault: key \"issueCount\": expected an integer, at byte 61\n");
}

// `check -` reads standard input, as the host reads any FILE it is given.
TEST(CheckCommandAsTheUser, ReadsStandardInput) {
    const hardening::ThrowawayUser user;
    if (!user.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
    const std::string binary = user.install(VEXLA_WIDGET_BINARY).string();
    const fs::path input = user.scratch() / "input.json";
    writeFile(input, kValid);
    // Sets the mode outright, so that the throwaway user can read the file whatever umask the
    // tests run under.
    chmod(input.c_str(), 0644);
    hardening::ProgramOptions options;
    // Runs in the child before the program starts. It captures the path by reference, which holds
    // because the run below ends before input goes out of scope.
    options.beforeExec = [&input] {
        const int descriptor = open(input.c_str(), O_RDONLY);
        // _exit leaves the child at once, without the exit handlers and buffered output inherited
        // from the test process. The status 124 fails the expectation of 0 below, so a redirect
        // that did not work is not taken for a good run.
        if (descriptor < 0 || dup2(descriptor, STDIN_FILENO) < 0) _exit(124);
    };
    const auto run = user.run({binary, "check", "-"}, options);
    EXPECT_TRUE(run.exitedWith(0)) << run.err;
    EXPECT_EQ(run.out,
              "file: standard input\nreadable: yes\nsnapshot:\n    date: 2024-05-01T09:30:00Z\n    "
              "healthScore: 92\n"
              "    issueCount: 1\n    safeJunk: 4200000000\n    diskTotal: 494000000000\n    diskFree: "
              "128000000000\n");
}

// The sample snapshot the documentation shows.
const std::string kSample =
    R"({"date":"2026-03-02T09:41:00Z","healthScore":87,"issueCount":3,"safeJunk":6380000000,)"
    R"("diskTotal":994662584320,"diskFree":312400000000,"lastClean":"2026-02-27T18:05:00Z"})";

// The tree's lines after the check's own output, each frame checked to lie inside its widget and
// then left out: where text lands is the fonts', what is read out is the widget's.
std::vector<std::string> readerLines(const std::string& output, const std::string& checkOutput) {
    // An EXPECT, because the function returns a value and a fatal assertion can be used just in
    // functions returning void. The code below must therefore cope with output that failed this
    // check.
    EXPECT_TRUE(output.starts_with(checkOutput)) << output;
    std::vector<std::string> lines;
    // The smaller of the two sizes keeps substr from throwing when the output is shorter than the
    // expected prefix; the rest is then empty and the caller's comparison fails.
    std::istringstream rest(output.substr(std::min(checkOutput.size(), output.size())));
    // Five groups: the text, then x, y, width and height. The text group is greedy, so the frame
    // is the last bracketed one on the line. A minus sign is accepted for x and y so that an
    // element off the edge reaches the bounds checks instead of being reported as having no frame.
    const std::regex framed(R"((.*) \[(-?[0-9.]+) (-?[0-9.]+) ([0-9.]+) ([0-9.]+)\])");
    double width = 0;
    for (std::string line; std::getline(rest, line);) {
        std::smatch parts;
        if (line.starts_with("accessibility (")) {
            // Set by each heading and kept for the elements under it. It starts at 0, so an
            // element with any real width before the first heading fails the bounds check.
            width = line == "accessibility (small):" ? 170 : 364;
        } else if (std::regex_match(line, parts, framed)) {
            EXPECT_GE(std::stod(parts[2]), 0) << line;
            EXPECT_GE(std::stod(parts[3]), 0) << line;
            // The right edge must lie within the widget: in the small size, x 20 with width 150
            // gives 170 and passes, while width 151 fails. The hundredth leaves slack for
            // fractional figures. Both sizes share the height of 170 used below.
            EXPECT_LE(std::stod(parts[2]) + std::stod(parts[4]), width + 0.01) << line;
            EXPECT_LE(std::stod(parts[3]) + std::stod(parts[5]), 170.01) << line;
            // The matches point into line, so the frame has to be read before this assignment;
            // afterwards parts must not be used.
            line = parts[1];
        } else {
            ADD_FAILURE() << "an element without a frame: " << line;
        }
        lines.push_back(line);
    }
    return lines;
}

// `check --accessibility` prints, after what `check` prints, what a screen reader meets at both
// sizes: the snapshot's texts and the Clean link, or the empty state; the exit status stays the
// check's.
TEST(CheckCommandAsTheUser, PrintsWhatAScreenReaderMeetsAtEachSize) {
    const hardening::ThrowawayUser user;
    if (!user.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
    const std::string binary = user.install(VEXLA_WIDGET_BINARY).string();
    const fs::path file = WidgetSnapshot::file(user.home());

    // The plain check supplies the text that readerLines expects in front of the tree, so the
    // wording of the report itself is not pinned here.
    const auto missing = user.run({binary, "check"});
    const auto emptyState = user.run({binary, "check", "--accessibility"});
    EXPECT_TRUE(emptyState.exitedWith(1)) << emptyState.err;
    EXPECT_EQ(readerLines(emptyState.out, missing.out),
              (std::vector<std::string>{
                  "accessibility (small):",
                  R"(    container "Mac Health" vexlamac://open/health)",
                  R"(      staticText "Vexla")",
                  R"(      staticText "Open Vexla to check your Mac's health.")",
                  "accessibility (medium):",
                  R"(    container "Mac Health" vexlamac://open/health)",
                  R"(      staticText "Vexla")",
                  R"(      staticText "Open Vexla to check your Mac's health.")",
              }));

    fs::create_directories(file.parent_path());
    writeFile(file, kSample);
    user.ownHome();
    const auto plain = user.run({binary, "check"});
    ASSERT_TRUE(plain.exitedWith(0)) << plain.err;
    const auto sample = user.run({binary, "check", "--accessibility"});
    EXPECT_TRUE(sample.exitedWith(0)) << sample.err;
    EXPECT_EQ(sample.err, "");
    // Sizes are in decimal units with up to two places: 312400000000 bytes reads 312.4 GB and
    // 994662584320 reads 994.66 GB. The order is part of the expectation: the medium size reads
    // the score before the title, and it alone has the junk line and the Clean button.
    EXPECT_EQ(readerLines(sample.out, plain.out), (std::vector<std::string>{
                                                      "accessibility (small):",
                                                      R"(    container "Mac Health" vexlamac://open/health)",
                                                      R"(      staticText "Vexla")",
                                                      R"(      staticText "87")",
                                                      R"(      staticText "Good")",
                                                      R"(      staticText "312.4 GB free")",
                                                      "accessibility (medium):",
                                                      R"(    container "Mac Health" vexlamac://open/health)",
                                                      R"(      staticText "87")",
                                                      R"(      staticText "Good")",
                                                      R"(      staticText "Vexla")",
                                                      R"(      staticText "312.4 GB free of 994.66 GB")",
                                                      R"(      staticText "6.38 GB of junk to clean")",
                                                      R"(      button "Clean" vexlamac://clean)",
                                                  }));

    // A FILE is shown as the widget would show it; one it holds no snapshot in, as the empty state.
    const fs::path broken = user.scratch() / "broken.json";
    writeFile(broken, R"({"date":"2024-05-01T09:30:00Z","healthScore":"92"})");
    chmod(broken.c_str(), 0644);
    // The same broken file without the option, as the prefix for the next run. The home still
    // holds the good sample, so the empty state below also shows that the named file is what gets
    // read.
    const auto faultless = user.run({binary, "check", broken.string()});
    const auto faulty = user.run({binary, "check", "--accessibility", broken.string()});
    EXPECT_TRUE(faulty.exitedWith(1)) << faulty.err;
    const std::vector<std::string> lines = readerLines(faulty.out, faultless.out);
    // Four lines for each size: heading, container, title and message. Index 3 is the small size's
    // message, and the ASSERT guards the indexing.
    ASSERT_EQ(lines.size(), 8U) << faulty.out;
    EXPECT_EQ(lines[3], R"(      staticText "Open Vexla to check your Mac's health.")");

    // Under a German locale, German, the container's name too.
    const fs::path locales = user.scratch() / "locales";
    fs::create_directories(locales);
    const hardening::ChildResult made = hardening::runProgram(
        {"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()}, {});
    // localedef exits with 1 when it gave warnings but still wrote the locale, so that counts as
    // made. A skip here does not undo failures already recorded above.
    if (!made.exitedWith(0) && !made.exitedWith(1)) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    fs::permissions(locales, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    hardening::ProgramOptions german;
    german.environment.push_back("LANG=de_DE.UTF-8");
    // LOCPATH makes the C library look for locales in this folder, so nothing has to be installed
    // on the system. The permissions set above let the other user enter and list it.
    german.environment.push_back("LOCPATH=" + locales.string());
    // The prefix is taken under the same locale as the run it is compared with.
    const auto plainGerman = user.run({binary, "check"}, german);
    const auto inGerman = user.run({binary, "check", "--accessibility"}, german);
    EXPECT_TRUE(inGerman.exitedWith(0)) << inGerman.err;
    const std::vector<std::string> germanLines = readerLines(inGerman.out, plainGerman.out);
    // Six lines for the small size and eight for the medium, as in English. Indices 12 and 13 are
    // therefore the medium size's junk line and button, and the decimal comma in 6,38 shows that
    // numbers follow the locale too.
    ASSERT_EQ(germanLines.size(), 14U) << inGerman.out;
    EXPECT_EQ(germanLines[1], R"(    container "Mac-Zustand" vexlamac://open/health)");
    EXPECT_EQ(germanLines[12], R"(      staticText "6,38 GB Datenmüll zum Bereinigen")");
    EXPECT_EQ(germanLines[13], R"(      button "Bereinigen" vexlamac://clean)");
}

}  // namespace
