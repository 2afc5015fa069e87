// `check` through the built binary, run as a throwaway user whose real home is a prepared folder:
// it names the real home's widget.json and reads it as the widget does, so for every kind of file
// it holds a snapshot exactly when the widget shows one (the `snapshot` request, confined as on the
// desktop) and, wherever confinement does not stand between them, exactly when
// WidgetSnapshot::load finds one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// A complete record of 134 bytes, without the optional `lastClean`. The size cases below pad it
// with trailing spaces, which JSON allows, so that length is the only thing that sets them apart
// from the plain valid file.
const std::string kValid =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":1,"safeJunk":4200000000,)"
    R"("diskTotal":494000000000,"diskFree":128000000000})";

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next line runs a program that reads it. A failed open or write is not reported here.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// One way the widget's file can look on disk. `arrange` receives the path of the file itself; its
// parent folder already exists by then, and the folder is still untouched otherwise.
struct StoredFile {
    const char* name;
    std::function<void(const fs::path& file)> arrange;
    // A link out of the folder the entitlements open: the confined widget cannot follow it, an
    // unconfined load can.
    bool outsideTheEntitlements = false;
};

const std::vector<StoredFile>& storedFiles() {
    // Expected results are not listed: the test compares the programs with each other, so a new
    // case needs only a name and a way to create the file.
    static const std::vector<StoredFile> cases = {
        {"valid", [](const fs::path& file) { writeFile(file, kValid); }},
        {"not JSON", [](const fs::path& file) { writeFile(file, "{\"date\":"); }},
        {"a string for a number",
         [](const fs::path& file) {
             writeFile(file, R"({"date":"2024-05-01T09:30:00Z","healthScore":"92"})");
         }},
        {"empty", [](const fs::path& file) { writeFile(file, ""); }},
        {"valid but over a mebibyte",
         [](const fs::path& file) { writeFile(file, kValid + std::string(std::size_t{1} << 20U, ' ')); }},
        {"valid with room to spare",
         [](const fs::path& file) {
             // With the 134 bytes of the record this makes 1,047,686 bytes, 890 short of a
             // mebibyte; the case above makes 1,048,710, which is 134 over.
             writeFile(file, kValid + std::string((std::size_t{1} << 20U) - 1024, ' '));
         }},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }},
        {"missing", [](const fs::path& /*file*/) {}},
        {"a link beside it",
         [](const fs::path& file) {
             writeFile(file.parent_path() / "elsewhere.json", kValid);
             fs::create_symlink("elsewhere.json", file);
         }},
        {"a link out of the folder",
         [](const fs::path& file) {
             // Three `parent_path` calls from the file reach the folder two levels above the one
             // holding it, which is where `../../` leads from the link. The two lines must change
             // together, or the link dangles and the case turns into a missing file.
             writeFile(file.parent_path().parent_path().parent_path() / "elsewhere.json", kValid);
             fs::create_symlink("../../elsewhere.json", file);
         },
         true},
    };
    return cases;
}

TEST(CheckCommandAsTheUser, HoldsASnapshotExactlyWhenTheWidgetShowsOne) {
    for (const StoredFile& stored : storedFiles()) {
        SCOPED_TRACE(stored.name);
        // A fresh user for each case, so nothing an earlier case left in the home can be read by a
        // later one.
        const hardening::ThrowawayUser user;
        if (!user.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
        const fs::path file = WidgetSnapshot::file(user.home());
        fs::create_directories(file.parent_path());
        stored.arrange(file);
        // Comes after `arrange`, so that the file and folders just created are already in place
        // when the home is handed over.
        user.ownHome();
        const std::string binary = user.install(VEXLA_WIDGET_BINARY).string();

        const auto check = user.run({binary, "check"});
        const auto shown = user.run({binary, "snapshot"});
        // The request succeeds even when there is no snapshot and says so with a null in its
        // output, which is what the next line looks for.
        ASSERT_TRUE(shown.exitedWith(0)) << shown.err;
        const bool widgetShowsOne = shown.out.find("\"snapshot\":null") == std::string::npos;
        // Compared as two booleans, so it fails both when `check` accepts a file the widget
        // rejects and when it rejects one the widget shows.
        EXPECT_EQ(check.exitedWith(0), widgetShowsOne) << check.out << check.err;
        // Rules out a crash or another exit status, which the comparison above would count as a
        // plain "no snapshot".
        EXPECT_TRUE(check.exitedWith(0) || check.exitedWith(1)) << check.err;
        EXPECT_EQ(check.err, "");
        EXPECT_TRUE(check.out.starts_with("file: " + file.string() + "\nreadable: ")) << check.out;
        EXPECT_NE(check.out.find(widgetShowsOne ? "\nsnapshot:\n    date: " : "\nreadable: "),
                  std::string::npos)
            << check.out;
        if (!stored.outsideTheEntitlements) {
            EXPECT_EQ(WidgetSnapshot::load(user.home()).has_value(), widgetShowsOne);
        }
    }
}

TEST(CheckCommandAsTheUser, SaysWhatKeepsAFileFromBeingASnapshot) {
    const hardening::ThrowawayUser user;
    if (!user.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
    const std::string binary = user.install(VEXLA_WIDGET_BINARY).string();
    const std::string file = WidgetSnapshot::file(user.home()).string();

    // Run before the folders exist, so the missing path here includes the file's parents, not just
    // the file.
    const auto missing = user.run({binary, "check"});
    EXPECT_TRUE(missing.exitedWith(1));
    EXPECT_EQ(missing.out, "file: " + file + "\nreadable: no (No such file or directory)\n");

    fs::create_directories(fs::path(file).parent_path());
    // Counting from zero, the value -1.5 starts at byte 61: the date's value fills bytes 8 to 29,
    // 92 sits at 45 and the key `issueCount` begins at 48.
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
    // Sets the mode explicitly, since the umask of the test process could otherwise leave the file
    // unreadable to other users.
    chmod(input.c_str(), 0644);
    hardening::ProgramOptions options;
    options.beforeExec = [&input] {
        const int descriptor = open(input.c_str(), O_RDONLY);
        // 124 is neither of the statuses 0 and 1 that `check` is expected to give, so a failed
        // redirection cannot pass for its answer. `_exit` leaves at once, without running exit
        // handlers or flushing stdio buffers.
        if (descriptor < 0 || dup2(descriptor, STDIN_FILENO) < 0) _exit(124);
    };
    const auto run = user.run({binary, "check", "-"}, options);
    EXPECT_TRUE(run.exitedWith(0)) << run.err;
    // Compared as a whole, so it also fixes the order of the fields and that the absent
    // `lastClean` gets no line.
    EXPECT_EQ(run.out,
              "file: standard input\nreadable: yes\nsnapshot:\n    date: 2024-05-01T09:30:00Z\n    "
              "healthScore: 92\n"
              "    issueCount: 1\n    safeJunk: 4200000000\n    diskTotal: 494000000000\n    diskFree: "
              "128000000000\n");
}

}  // namespace
