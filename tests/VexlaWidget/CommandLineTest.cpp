// The built vexla-widget end to end: its command line, exit statuses and the JSON it prints. The
// request commands read the real home of the user running them (from the user database, not $HOME),
// so when the tests run as root they create a throwaway user whose home is a prepared folder and run
// the binary as that user; otherwise those cases are skipped, leaving the caller's own widget.json
// untouched.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Foundation/ISO8601.h"
#include "Foundation/UserDatabase.h"
#include "Foundation/VolumeResourceValues.h"
#include "Support/ProgramModules.h"
#include "Support/TemporaryHome.h"
#include "VexlaWidget/VexlaWidget.h"
#include "WidgetKit/Sandbox/Landlock.h"

namespace vexla {
namespace {

using foundation::Date;

// Runs the built widget binary as a child process and checks its exit status, its two output
// streams and the JSON it prints. Every run goes through runBinary, which gathers both streams
// until they end or a deadline passes and hands back a ProcessResult. The first tests run as the
// caller; the fixture's tests run a copy of the binary as a user made once for the suite, so its
// name, home and copy are static and shared. SetUp clears the stored snapshot before each of those
// tests, writeSnapshot puts one in place, and readEntry turns a printed entry into fields to
// compare.
struct Identity {
    uid_t uid;
    gid_t gid;
};

struct ProcessResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs `binary` with `arguments`, as `identity` when given, with HOME pointing elsewhere so that a
// host honouring $HOME would be caught. Standard output goes to `stdoutPath` when given. Killed after
// 30 s so a hang fails the test instead of stalling the suite.
ProcessResult runBinary(const std::string& binary, const std::vector<std::string>& arguments,
                        std::optional<Identity> identity = std::nullopt, const char* stdoutPath = nullptr) {
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC closes the original pipe ends at execve. Only the copies made by dup2 outlive it,
    // because dup2 does not carry the flag over. On failure the caller gets the default status of
    // -1, which no test takes for an exit status.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        return {};
    }
    // The argument pointers below point into these strings, so the vector must be complete before
    // the first pointer is taken: growing it later could move the strings.
    std::vector<std::string> argvStorage{binary};
    argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStorage) {
        argv.push_back(argument.data());
    }
    // execve finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    // These three variables are the child's whole environment; nothing of the caller's, such as
    // its language settings, reaches the program.
    std::string homeVariable = "HOME=/nonexistent-home-for-the-test";
    std::string pathVariable = "PATH=/usr/bin:/bin";
    std::string localeVariable = "LC_ALL=C.UTF-8";
    std::array<char*, 4> environment{homeVariable.data(), pathVariable.data(), localeVariable.data(),
                                     nullptr};

    // The arguments and environment are built before the fork, so the child has only system calls
    // to make before execve.
    const pid_t child = ::fork();
    if (child == 0) {
        // With a path given, nothing writes to the output pipe: it reaches end of file at once and
        // `out` stays empty. The path is opened before the change of user, with the caller's
        // rights.
        if (stdoutPath != nullptr) {
            const int descriptor = ::open(stdoutPath, O_WRONLY);
            ::dup2(descriptor, STDOUT_FILENO);
        } else {
            ::dup2(outPipe[1], STDOUT_FILENO);
        }
        ::dup2(errPipe[1], STDERR_FILENO);
        // Groups go first and the user id last, since a process that has given up root may no
        // longer change its groups. Status 126 means this switch failed, 127 that execve did.
        if (identity) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(identity->gid) != 0 ||
                ::setuid(identity->uid) != 0) {
                ::_exit(126);
            }
        }
        ::execve(binary.c_str(), argv.data(), environment.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent's write ends are closed by now. While one stayed open here, the reads below would
    // never see end of file, even after the child had ended.
    ProcessResult run;
    std::array<pollfd, 2> fds{pollfd{outPipe[0], POLLIN, 0}, pollfd{errPipe[0], POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int open = 2;
    // Both pipes are watched together: a child blocked on a full error pipe would never finish if
    // the parent were waiting on its output alone. Each poll lasts at most one second, so the
    // deadline is noticed within about a second of passing, even when the child prints nothing.
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (::poll(fds.data(), fds.size(), 1000) <= 0) {
            continue;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Any event counts, not only POLLIN: a closed pipe may report just POLLHUP, and the
            // read below then returns 0 and retires it.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(count));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished stream no longer wakes the loop,
                // and the clean-up below can tell it is already closed.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // A descriptor still open here means the deadline passed. The kill has to come before waitpid,
    // which would otherwise wait for the hung child without limit.
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            ::kill(child, SIGKILL);
            ::close(fd.fd);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal, the SIGKILL above included, gives -1 and so fails every status
    // check in these tests.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const std::string kBinary = VEXLA_WIDGET_BINARY;

TEST(CommandLine, DescribePrintsTheDeclaration) {
    const ProcessResult run = runBinary(kBinary, {"describe"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The entitlements ask for the sandbox; the extension runs under Landlock wherever the kernel has
    // it, and under its system-call filter everywhere.
    const std::optional<int> abi = widgetkit::landlock::kernelABI();
    // The expected number is capped at the highest version the code knows. If that were 5, a
    // kernel offering 7 would still have to give "landlock-abi-5+seccomp".
    const std::string sandbox =
        abi ? "landlock-abi-" + std::to_string(std::min(*abi, widgetkit::landlock::kHighestKnownABI)) +
                  "+seccomp"
            : "seccomp";
    EXPECT_EQ(run.out, R"({"kind":"VexlaHealth","displayName":"Mac Health",)"
                       R"("description":"Your Mac's health score, free space and the junk Vexla can clean.",)"
                       R"("supportedFamilies":["systemSmall","systemMedium"],"sandbox":")" +
                           sandbox + "\"}\n");
}

// An SVG carries what a screen reader meets in the widget: its name as the title, every text and
// link in reading order as the description.
TEST(CommandLine, AnSVGIsTitledAndDescribedForReaders) {
    // The snapshot is a file of the source tree named on the command line, so this case needs no
    // prepared home and runs as any user.
    const std::string sample = std::string(VEXLA_SOURCE_DIR) + "/docs/sample-widget.json";
    const ProcessResult run = runBinary(
        kBinary, {"render", "--family", "medium", "--snapshot", sample, "--out", "-", "--format", "svg"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t start = run.out.find("<svg ");
    const std::size_t title = run.out.find("<title>Mac Health</title>");
    ASSERT_NE(start, std::string::npos);
    EXPECT_NE(title, std::string::npos) << run.out.substr(0, 400);
    EXPECT_LT(start, title);
    const std::size_t desc = run.out.find("<desc>");
    ASSERT_NE(desc, std::string::npos);
    const std::string description = run.out.substr(desc, run.out.find("</desc>") - desc);
    std::size_t at = 0;
    for (const char* label : {"87", "Vexla", "free of", "of junk to clean", "Clean"}) {
        // Each search starts where the previous label was found, so a label that occurs only
        // earlier in the text fails. "Clean" cannot match inside "of junk to clean", as the search
        // is case-sensitive. After one miss the position is npos and the remaining labels fail
        // too.
        at = description.find(label, at);
        EXPECT_NE(at, std::string::npos) << label << " in reading order: " << description;
    }
}

TEST(CommandLine, UsageErrorsExitWithTwo) {
    // In order: no command, an unknown command, an option without its value, a family the widget
    // does not support, an unknown option, a surplus argument and a repeated flag.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"snapshot", "--family"},
        {"snapshot", "--family", "large"},
        {"timeline", "--nonsense"},
        {"describe", "extra"},
        {"snapshot", "--preview", "--preview"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const ProcessResult run = runBinary(kBinary, arguments);
        EXPECT_EQ(run.status, 2);
        // The message belongs on the error stream alone, so a caller reading the JSON gets nothing
        // rather than text that is not JSON.
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("vexla-widget: ")) << run.err;
    }
    const ProcessResult help = runBinary(kBinary, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: vexla-widget COMMAND"), std::string::npos);
}

TEST(CommandLine, UnwritableOutputExitsWithOne) {
    // /dev/full opens normally and fails each write with "no space left", so the program has to
    // notice the failure when it writes, not when it opens.
    const ProcessResult run = runBinary(kBinary, {"describe"}, std::nullopt, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err, "");
}

// A user that exists for one test suite: its home is a prepared folder, and the binary is copied
// where that user can run it (the build folder may sit under a home it cannot enter).
class ThrowawayUser : public ::testing::Test {
  protected:
    // Without root it returns before making anything, and SetUp skips each test on the same check.
    static void SetUpTestSuite() {
        if (::geteuid() != 0) {
            return;
        }
        std::random_device random;
        // The process id and a number from 0 to 99999 keep test processes running side by side
        // apart: process 4321 drawing 77 makes "vxw4321r77". Letters and digits alone also let the
        // name go unquoted into the shell commands.
        name_ = "vxw" + std::to_string(::getpid()) + "r" + std::to_string(random() % 100000);
        home_ = std::make_unique<testing::TemporaryHome>();
        binFolder_ = std::make_unique<testing::TemporaryHome>();
        const std::string command =
            "useradd --no-create-home --no-user-group --shell /usr/sbin/nologin --home-dir '" +
            home_->path().string() + "' " + name_ + " >/dev/null 2>&1";
        // Several test processes may edit the user database at once; useradd waits for its lock only
        // so long.
        bool created = false;
        // Up to five tries with 200 ms after each failure, so about a second of pauses at most on
        // top of useradd's own waiting.
        for (int attempt = 0; attempt < 5 && !created; ++attempt) {
            created = std::system(command.c_str()) == 0;
            if (!created) {
                ::usleep(200'000);
            }
        }
        // An empty name marks the failure for the rest of the fixture: SetUp skips on it, and
        // TearDownTestSuite does not try to delete a user that was never made.
        if (!created) {
            name_.clear();
            return;
        }
        std::error_code error;
        const std::filesystem::path source(kBinary);
        const std::filesystem::path bin = binFolder_->path() / "bin";
        std::filesystem::create_directories(bin, error);
        binary_ = (bin / "vexla-widget").string();
        std::filesystem::copy_file(source, binary_, error);
        // The entitlements are looked for beside the built binary and placed beside the copy; a
        // build without the file carries on without it.
        const std::filesystem::path entitlements = source.parent_path() / "VexlaWidget.entitlements";
        if (std::filesystem::exists(entitlements)) {
            std::filesystem::copy_file(entitlements, bin / "VexlaWidget.entitlements", error);
        }
        ::testing::copyProgramModules(source, bin);
        ::chmod(binFolder_->path().c_str(), 0755);
        ::chmod(bin.c_str(), 0755);
        ::chmod(binary_.c_str(), 0755);
    }
    static void TearDownTestSuite() {
        if (!name_.empty()) {
            const std::string command = "userdel " + name_ + " >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        home_.reset();
        binFolder_.reset();
    }
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP()
                << "needs root to create a throwaway user; the caller's own widget.json is left alone";
        }
        if (name_.empty()) {
            GTEST_SKIP() << "useradd failed";
        }
        // The home is shared by the suite, so a snapshot written by an earlier test would still be
        // there.
        home_->removeSnapshotFile();
        // identity() answers 0 for an unknown user; stopping here keeps the binary from running as
        // root on root's own home.
        ASSERT_NE(identity().uid, 0U);
        // Snapshots are written to the prepared folder, so the user database has to name that same
        // folder as the home.
        ASSERT_EQ(foundation::homeDirectoryOfUser(identity().uid), home_->path().string());
        // The user owns its home, as a real one would.
        chownTree(home_->path());
    }

    static Identity identity() {
        const struct passwd* entry = ::getpwnam(name_.c_str());
        return entry != nullptr ? Identity{entry->pw_uid, entry->pw_gid} : Identity{0, 0};
    }
    // Changes the folder itself and then everything below it, which only root may do.
    static void chownTree(const std::filesystem::path& root) {
        const Identity who = identity();
        EXPECT_EQ(::chown(root.c_str(), who.uid, who.gid), 0) << root;
        std::error_code error;
        for (const auto& item : std::filesystem::recursive_directory_iterator(root, error)) {
            EXPECT_EQ(::chown(item.path().c_str(), who.uid, who.gid), 0) << item.path();
        }
    }

    static ProcessResult request(const std::vector<std::string>& arguments) {
        return runBinary(binary_, arguments, identity());
    }
    // The file is created by root, so ownership is handed over again after each write.
    static void writeSnapshot(std::string_view bytes) {
        home_->writeSnapshotFile(bytes);
        chownTree(home_->path());
    }

    // Static because googletest makes a new fixture object for each test, while the user and its
    // folders last for the whole suite.
    static inline std::string name_;
    static inline std::unique_ptr<testing::TemporaryHome> home_;
    static inline std::unique_ptr<testing::TemporaryHome> binFolder_;
    static inline std::string binary_;
};

// One printed entry, read back.
struct PrintedEntry {
    Date date;
    bool hasSnapshot = false;
    std::int64_t healthScore = 0;
    std::int64_t diskTotal = 0;
    std::int64_t diskFree = 0;
};

// Gives nothing when a field is missing or of the wrong type. A null snapshot is a valid answer:
// hasSnapshot stays false and the figures stay 0.
std::optional<PrintedEntry> readEntry(simdjson::dom::element element) {
    PrintedEntry entry;
    std::string_view date;
    if (element["date"].get_string().get(date) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    const std::optional<Date> parsed = foundation::parseISO8601WithFractionalSeconds(date);
    // The length pins the fraction to three digits: 10 for the date, 1 for T, 8 for the time, 4
    // for the point and milliseconds, 1 for Z. Without a fraction it would be 20.
    if (!parsed || date.size() != 24) {  // "2024-05-01T09:30:00.123Z"
        return std::nullopt;
    }
    entry.date = *parsed;
    // A missing key throws simdjson_error on this conversion, so only an explicit null passes for
    // "no snapshot".
    const simdjson::dom::element snapshot = element["snapshot"];
    if (snapshot.is_null()) {
        return entry;
    }
    entry.hasSnapshot = true;
    if (snapshot["healthScore"].get_int64().get(entry.healthScore) != simdjson::SUCCESS ||
        snapshot["diskTotal"].get_int64().get(entry.diskTotal) != simdjson::SUCCESS ||
        snapshot["diskFree"].get_int64().get(entry.diskFree) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return entry;
}

// A failed lookup gives -1, which makes the comparison with the printed total fail instead of
// passing unnoticed.
std::int64_t liveTotal() {
    const auto values =
        foundation::volumeResourceValues("/", {foundation::URLResourceKey::volumeTotalCapacity});
    return values && values->volumeTotalCapacity ? *values->volumeTotalCapacity : -1;
}

// A disk of 1000 bytes is unlike any real volume, so a printed total equal to liveTotal() shows
// that the stored disk figures were replaced, while the score of 61 shows that the file was read.
constexpr std::string_view kStoredJSON =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":61,"issueCount":3,"diskTotal":1000,"diskFree":400})";

TEST_F(ThrowawayUser, EntryRequestsPrintTheProvidersAnswer) {
    struct Case {
        bool filePresent;
        std::vector<std::string> arguments;
        std::optional<std::int64_t> healthScore;  // absent: no snapshot
        bool liveDisk;                            // else the placeholder's own figures
    };
    // A stored file wins over the preview sample: with it, "snapshot --preview" gives 61, without
    // it 92. "placeholder" gives 92 and its fixed disk figures whether or not the file exists.
    const Case cases[] = {
        {false, {"snapshot"}, std::nullopt, false},  {false, {"snapshot", "--preview"}, 92, true},
        {false, {"placeholder"}, 92, false},         {true, {"snapshot", "--family", "medium"}, 61, true},
        {true, {"snapshot", "--preview"}, 61, true}, {true, {"placeholder", "--family", "medium"}, 92, false},
    };
    simdjson::dom::parser parser;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "file " << c.filePresent << " " << ::testing::PrintToString(c.arguments));
        if (c.filePresent) {
            writeSnapshot(kStoredJSON);
        } else {
            // Keeps each case independent of the order of the table.
            home_->removeSnapshotFile();
        }
        // The printed date holds only milliseconds: an entry made at 10.7004 s reads back as
        // 10.700 and would seem older than a start time of 10.7002. Whole seconds leave room for
        // that.
        const Date before = Date::now().wholeSeconds();
        const ProcessResult run = request(c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(run.out.ends_with("}\n")) << run.out;
        simdjson::dom::element document;
        ASSERT_EQ(parser.parse(run.out).get(document), simdjson::SUCCESS) << run.out;
        const std::optional<PrintedEntry> entry = readEntry(document);
        ASSERT_TRUE(entry.has_value()) << run.out;
        EXPECT_GE(entry->date, before);
        EXPECT_LE(entry->date, Date::now());
        EXPECT_EQ(entry->hasSnapshot, c.healthScore.has_value()) << run.out;
        if (!c.healthScore) {
            continue;
        }
        EXPECT_EQ(entry->healthScore, *c.healthScore);
        if (c.liveDisk) {
            EXPECT_EQ(entry->diskTotal, liveTotal());
            // Free space can change between the run and this check, so only its sign is tested;
            // the total is stable enough to compare exactly.
            EXPECT_GT(entry->diskFree, 0);
        } else {
            EXPECT_EQ(entry->diskTotal, 494'000'000'000);
            EXPECT_EQ(entry->diskFree, 128'000'000'000);
        }
    }
}

TEST_F(ThrowawayUser, TimelineHoldsOneEntryAndAsksAgainInHalfAnHour) {
    simdjson::dom::parser parser;
    // The order matters: the first pass relies on SetUp having removed the file, and nothing
    // removes it between passes.
    for (const bool filePresent : {false, true}) {
        SCOPED_TRACE(filePresent ? "with widget.json" : "without widget.json");
        if (filePresent) {
            writeSnapshot(kStoredJSON);
        }
        const Date before = Date::now().wholeSeconds();
        // The preview flag makes no difference to a timeline.
        const ProcessResult run = request(filePresent ? std::vector<std::string>{"timeline"}
                                                      : std::vector<std::string>{"timeline", "--preview"});
        const Date after = Date::now();
        ASSERT_EQ(run.status, 0) << run.err;
        simdjson::dom::element document;
        ASSERT_EQ(parser.parse(run.out).get(document), simdjson::SUCCESS) << run.out;
        simdjson::dom::array entries;
        ASSERT_EQ(document["entries"].get_array().get(entries), simdjson::SUCCESS);
        // Stops the test here, since the entry at index 0 is read next.
        ASSERT_EQ(entries.size(), 1U);
        const std::optional<PrintedEntry> entry = readEntry(entries.at(0));
        ASSERT_TRUE(entry.has_value()) << run.out;
        EXPECT_EQ(entry->hasSnapshot, filePresent);
        if (filePresent) {
            EXPECT_EQ(entry->healthScore, 61);
            EXPECT_EQ(entry->diskTotal, liveTotal());
        }
        std::string_view reloadText;
        ASSERT_EQ(document["policy"]["after"].get_string().get(reloadText), simdjson::SUCCESS) << run.out;
        const std::optional<Date> reload = foundation::parseISO8601WithFractionalSeconds(reloadText);
        ASSERT_TRUE(reload.has_value());
        // Printed to the millisecond: the reload date is 1800 s after a clock read that follows the
        // entry's and precedes the end of the run.
        EXPECT_GE(reload->timeIntervalSince(entry->date), 1800.0);
        // With `before` at 10.0 s and `after` at 11.2 s, the reload date may lie at most 1801.2 s
        // past `before`, plus one millisecond for the rounding of the printed text.
        EXPECT_LE(reload->timeIntervalSince(before), 1800.0 + after.timeIntervalSince(before) + 0.001);
    }
}

}  // namespace
}  // namespace vexla
