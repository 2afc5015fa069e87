// Where `run` writes its pictures, pass after pass, as another user would see it: a link swapped in
// and out of a shared folder never leads a pass elsewhere, and a folder that cannot take the pictures
// is one pass's failure, not the end of the host. The host runs as a throwaway user (root ignores
// modes and owns every link it makes), so these need root.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Foundation/ISO8601.h"
#include "Support/BackgroundProgram.h"
#include "Support/HostProcess.h"
#include "Support/ThrowawayUser.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using desktop_test::BackgroundProgram;
using Stream = BackgroundProgram::Stream;

const std::string kBinary = VEXLA_WIDGET_BINARY;
// Bounds a wait for a pass that should come at once; never reached when the code works.
constexpr auto kPassDeadline = 30s;
constexpr std::string_view kFamilies[] = {"systemSmall", "systemMedium"};

// `run --out-dir DIR` as `user`, in the background.
std::unique_ptr<BackgroundProgram> startRun(const hardening::ThrowawayUser& user, const fs::path& binary,
                                            const fs::path& outDir) {
    std::vector<std::string> environment = host_process::hostEnvironment();
    environment.emplace_back("HOME=/nonexistent");
    return BackgroundProgram::start(
        {"/usr/bin/setpriv", "--reuid=" + std::to_string(user.uid()), "--regid=" + std::to_string(user.gid()),
         "--clear-groups", "--", binary.string(), "run", "--out-dir", outDir.string()},
        environment);
}

// A pass's status line ("<date> (<reason>): systemSmall: …; systemMedium: …; next reload <date>"),
// in its parts.
struct StatusLine {
    std::string reason;
    std::vector<std::string> instances;  // "systemSmall: …", one per size
    std::optional<foundation::Date> date;
    std::optional<foundation::Date> nextReload;
};

std::optional<StatusLine> statusLine(const std::string& line) {
    const std::string prefix = "vexla-widget: ";
    const std::size_t open = line.find(" (");
    const std::size_t close = line.find("): ");
    if (!line.starts_with(prefix) || open == std::string::npos || close == std::string::npos ||
        close < open) {
        return std::nullopt;
    }
    StatusLine status;
    status.date =
        foundation::parseISO8601WithFractionalSeconds(line.substr(prefix.size(), open - prefix.size()));
    if (!status.date) return std::nullopt;
    status.reason = line.substr(open + 2, close - open - 2);
    std::string rest = line.substr(close + 3);
    for (std::size_t end = 0; !rest.empty(); rest.erase(0, end == std::string::npos ? end : end + 2)) {
        end = rest.find("; ");
        const std::string part = rest.substr(0, end);
        if (part.starts_with("next reload ")) {
            status.nextReload = foundation::parseISO8601WithFractionalSeconds(part.substr(12));
        } else {
            status.instances.push_back(part);
        }
    }
    return status;
}

// The next status line on the host's error stream; absent when none comes in time.
std::optional<StatusLine> nextStatusLine(BackgroundProgram& host) {
    const auto deadline = std::chrono::steady_clock::now() + kPassDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<std::string> line = host.readLine(Stream::err, 1s);
        if (!line) continue;
        if (std::optional<StatusLine> status = statusLine(*line)) return status;
    }
    return std::nullopt;
}

bool shown(std::string_view instance) {
    for (const std::string_view state : {"the empty state", "a snapshot", "an entry"}) {
        for (const std::string_view family : kFamilies) {
            if (instance.starts_with(std::string(family) + ": " + std::string(state))) return true;
        }
    }
    return false;
}

bool isPNG(const fs::path& file) {
    return host_process::fileContents(file).starts_with("\x89PNG");
}

class RunOutputs : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0 || !user.available()) GTEST_SKIP() << "needs root and useradd";
        binary = user.install(kBinary);
    }

    hardening::ThrowawayUser user;
    fs::path binary;
};

// Another user swaps its link to the host user's folder in and out of the output folder's place in a
// shared folder, a thousand times, while the host makes pass after pass: each pass either writes into
// the real folder or is refused, and nothing ever lands where the link leads.
TEST_F(RunOutputs, ALinkSwappedInAndOutOfASharedFolderIsNeverFollowed) {
    constexpr int kSwaps = 1000;
    const hardening::ThrowawayUser attacker;
    ASSERT_TRUE(attacker.available());
    const fs::path shared = user.scratch() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const fs::path victim = user.home() / "victim";
    fs::create_directory(victim);
    ASSERT_EQ(chown(victim.c_str(), user.uid(), user.gid()), 0);
    // The attacker's: a folder anyone may write to, where the host writes, and a link to the victim.
    const fs::path out = shared / "out";
    const fs::path decoy = shared / "decoy";
    fs::create_directory(out);
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);
    ASSERT_EQ(chown(out.c_str(), attacker.uid(), attacker.gid()), 0);
    fs::create_directory_symlink(victim, decoy);
    ASSERT_EQ(lchown(decoy.c_str(), attacker.uid(), attacker.gid()), 0);

    std::unique_ptr<BackgroundProgram> host = startRun(user, binary, out);
    ASSERT_NE(host, nullptr);
    const std::optional<StatusLine> first = nextStatusLine(*host);
    ASSERT_TRUE(first) << host->unread(Stream::err);
    for (const std::string& instance : first->instances) EXPECT_TRUE(shown(instance)) << instance;

    // The attacker exchanges the two names, an even number of times: the folder is back at the end.
    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(attacker.gid()) != 0 || setuid(attacker.uid()) != 0)
            _exit(125);
        for (int swap = 0; swap < kSwaps; ++swap) {
            if (renameat2(AT_FDCWD, out.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE) != 0) _exit(1);
            usleep(2000);
        }
        _exit(0);
    }
    // A pass at a time, each asked for once the one before has reported, for as long as it swaps.
    int written = 0;
    int refused = 0;
    int status = 0;
    while (waitpid(swapper, &status, WNOHANG) == 0) {
        ASSERT_TRUE(host->signal(SIGHUP));
        const std::optional<StatusLine> pass = nextStatusLine(*host);
        if (!pass) {
            kill(swapper, SIGKILL);
            waitpid(swapper, &status, 0);
            FAIL() << "no status line: " << host->unread(Stream::err);
        }
        EXPECT_EQ(pass->instances.size(), 2U);
        for (const std::string& instance : pass->instances) {
            if (shown(instance)) {
                ++written;
            } else if (instance.find("will not follow the link '" + out.string() + "'") !=
                       std::string::npos) {
                ++refused;
            } else {
                ADD_FAILURE() << instance;
            }
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GT(refused, 0) << "no pass met the link (" << written
                          << " pictures written): the race was not run";
    EXPECT_TRUE(fs::is_empty(victim)) << "written through the link";

    // With the folder back in place, the next pass writes both pictures there.
    ASSERT_TRUE(host->signal(SIGHUP));
    const std::optional<StatusLine> last = nextStatusLine(*host);
    ASSERT_TRUE(last);
    for (const std::string& instance : last->instances) EXPECT_TRUE(shown(instance)) << instance;
    ASSERT_TRUE(host->signal(SIGTERM));
    ASSERT_TRUE(host->wait(10s));
    EXPECT_TRUE(fs::is_empty(victim));
    EXPECT_TRUE(isPNG(out / "small.png"));
    EXPECT_TRUE(isPNG(out / "medium.png"));
}

// A folder the host may not write to fails the pass with the system's reason, says so in its status
// line and asks again within a minute; the host keeps running, and once the folder is writable again
// the next pass writes the pictures. A single pass ends with the failure instead.
TEST_F(RunOutputs, AFolderThatCannotTakeThePicturesFailsThePassNotTheHost) {
    const fs::path out = user.home() / "pictures";
    fs::create_directory(out);
    ASSERT_EQ(chown(out.c_str(), user.uid(), user.gid()), 0);
    ASSERT_EQ(chmod(out.c_str(), 0555), 0);

    hardening::ProgramOptions options;
    options.environment = host_process::hostEnvironment();
    options.timeout = kPassDeadline;
    const hardening::ChildResult once =
        user.run({binary.string(), "run", "--once", "--out-dir", out.string()}, options);
    EXPECT_TRUE(once.exitedWith(1)) << once.err;
    EXPECT_NE(once.err.find("cannot write '" + (out / "small.png").string() + "': Permission denied"),
              std::string::npos)
        << once.err;

    std::unique_ptr<BackgroundProgram> host = startRun(user, binary, out);
    ASSERT_NE(host, nullptr);
    const std::optional<StatusLine> failed = nextStatusLine(*host);
    ASSERT_TRUE(failed) << host->unread(Stream::err);
    EXPECT_EQ(failed->reason, "start");
    ASSERT_EQ(failed->instances.size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string file = i == 0 ? "small.png" : "medium.png";
        EXPECT_EQ(failed->instances[i], std::string(kFamilies[i]) + ": cannot write '" +
                                            (out / file).string() + "': Permission denied");
    }
    ASSERT_TRUE(failed->nextReload);
    EXPECT_LE(failed->nextReload->timeIntervalSince(*failed->date), 60.5);
    EXPECT_FALSE(host->wait(300ms)) << "the host ended on a failed write";
    EXPECT_TRUE(fs::is_empty(out));

    ASSERT_EQ(chmod(out.c_str(), 0755), 0);
    ASSERT_TRUE(host->signal(SIGHUP));
    const std::optional<StatusLine> recovered = nextStatusLine(*host);
    ASSERT_TRUE(recovered) << host->unread(Stream::err);
    EXPECT_EQ(recovered->reason, "SIGHUP");
    for (const std::string& instance : recovered->instances) EXPECT_TRUE(shown(instance)) << instance;
    EXPECT_EQ(host->readLine(Stream::out, 1s), (out / "small.png").string());
    EXPECT_EQ(host->readLine(Stream::out, 1s), (out / "medium.png").string());
    EXPECT_TRUE(isPNG(out / "small.png"));
    EXPECT_TRUE(isPNG(out / "medium.png"));
    ASSERT_TRUE(host->signal(SIGTERM));
    const std::optional<int> ended = host->wait(10s);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << *ended;
}

}  // namespace
