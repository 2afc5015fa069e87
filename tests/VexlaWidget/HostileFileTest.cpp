// Hostile things at the real path of widget.json: each ends in the empty state, promptly, and the host
// neither hangs nor crashes. Tried twice: in-process through WidgetSnapshot::load (in a child process,
// so that a hang fails the test instead of stalling it) and through the built binary, run as a
// throwaway user whose real home is the prepared one (the host reads the user database, not $HOME).

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "Support/ThrowawayUser.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "WidgetKit/Sandbox/Landlock.h"

namespace {

namespace fs = std::filesystem;
using vexla::WidgetSnapshot;

const std::string kValid =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":92,"issueCount":1,"safeJunk":4200000000,)"
    R"("diskTotal":494000000000,"diskFree":128000000000})";

// A hang is a failure: the widget must give up on a bad file at once.
constexpr auto kPrompt = std::chrono::milliseconds(2000);
constexpr auto kLimit = std::chrono::seconds(10);

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string nestedArrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

struct HostileFile {
    const char* name;
    std::function<void(const fs::path& file)> arrange;
    bool unreadableOnlyToOthers = false;  // root reads it all the same
};

const std::vector<HostileFile>& hostileFiles() {
    static const std::vector<HostileFile> cases = {
        {"a FIFO nobody writes to", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }},
        {"a symlink to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
        {"a symlink to /dev/urandom", [](const fs::path& file) { fs::create_symlink("/dev/urandom", file); }},
        {"a symlink loop",
         [](const fs::path& file) {
             fs::create_symlink(file.parent_path() / "loop", file);
             fs::create_symlink(file, file.parent_path() / "loop");
         }},
        {"a dangling symlink",
         [](const fs::path& file) { fs::create_symlink(file.parent_path() / "gone", file); }},
        {"a directory", [](const fs::path& file) { fs::create_directory(file); }},
        {"a Unix socket",
         [](const fs::path& file) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = file.string();
             ASSERT_LT(path.size(), sizeof address.sun_path);
             std::copy(path.begin(), path.end(), address.sun_path);
             ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             close(fd);
         }},
        {"mode 000",
         [](const fs::path& file) {
             writeFile(file, kValid);
             fs::permissions(file, fs::perms::none);
         },
         true},
        {"a sparse 10 GB file",
         [](const fs::path& file) {
             writeFile(file, kValid);
             ASSERT_EQ(truncate(file.c_str(), 10LL * 1000 * 1000 * 1000), 0);
         }},
        {"just over a mebibyte",
         [](const fs::path& file) { writeFile(file, kValid + std::string(1 << 20, ' ')); }},
        {"a megabyte of spaces", [](const fs::path& file) { writeFile(file, std::string(1 << 20, ' ')); }},
        {"empty", [](const fs::path& file) { writeFile(file, ""); }},
        {"invalid UTF-8 in a string",
         [](const fs::path& file) {
             std::string bytes = kValid;
             bytes.insert(bytes.size() - 1, ",\"note\":\"\xC3\x28\xFF\"");
             writeFile(file, bytes);
         }},
        {"a byte-order mark", [](const fs::path& file) { writeFile(file, "\xEF\xBB\xBF" + kValid); }},
        {"arrays nested ten thousand deep",
         [](const fs::path& file) {
             std::string bytes = kValid;
             bytes.insert(bytes.size() - 1, ",\"deep\":" + nestedArrays(10000));
             writeFile(file, bytes);
         }},
        {"a NUL inside",
         [](const fs::path& file) { writeFile(file, kValid.substr(0, 20) + '\0' + kValid.substr(20)); }},
        {"truncated mid-write",
         [](const fs::path& file) { writeFile(file, kValid.substr(0, kValid.size() / 2)); }},
    };
    return cases;
}

class HostileFileTest : public ::testing::TestWithParam<std::size_t> {
  protected:
    const HostileFile& hostile() const { return hostileFiles()[GetParam()]; }
};

TEST_P(HostileFileTest, LoadGivesAbsentPromptly) {
    if (hostile().unreadableOnlyToOthers && geteuid() == 0) {
        GTEST_SKIP() << "root reads a mode 000 file; the binary test below runs it as a plain user";
    }
    char pattern[] = "/tmp/vexla-hostile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    const fs::path file = WidgetSnapshot::file(home);
    fs::create_directories(file.parent_path());
    hostile().arrange(file);

    const auto result = hardening::runInChild(
        [&] { return std::string(WidgetSnapshot::load(home) ? "present" : "absent"); }, kLimit);
    fs::remove_all(home);
    EXPECT_FALSE(result.timedOut) << hostile().name << ": load hung";
    EXPECT_TRUE(result.exitedWith(0)) << hostile().name << ": " << result.err;
    EXPECT_EQ(result.out, "absent") << hostile().name;
    EXPECT_LT(result.elapsed, kPrompt) << hostile().name;
}

TEST_P(HostileFileTest, TheHostShowsTheEmptyStateAndNeverHangs) {
    const hardening::ThrowawayUser user;
    if (!user.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
    const fs::path file = WidgetSnapshot::file(user.home());
    fs::create_directories(file.parent_path());
    hostile().arrange(file);
    user.ownHome();
    const std::string binary = user.install(VEXLA_WIDGET_BINARY).string();

    for (const std::vector<std::string>& command :
         {std::vector<std::string>{binary, "snapshot"}, {binary, "timeline", "--family", "medium"}}) {
        hardening::ProgramOptions options;
        options.timeout = kLimit;
        const auto run = user.run(command, options);
        EXPECT_FALSE(run.timedOut) << hostile().name << ": " << command[1] << " hung";
        EXPECT_TRUE(run.exitedWith(0)) << hostile().name << ": " << command[1] << " " << run.err;
        EXPECT_NE(run.out.find("\"snapshot\":null"), std::string::npos) << hostile().name << ": " << run.out;
        EXPECT_LT(run.elapsed, kPrompt) << hostile().name << ": " << command[1];
        if (widgetkit::landlock::kernelABI()) {
            EXPECT_EQ(run.err, "") << hostile().name << ": failures are absorbed silently";
        }
    }
}

// The control: the same user and paths with a good file show the snapshot, so the empty states above
// come from the hostile file and nothing else.
TEST(HostileFileControl, AGoodFileAtTheSamePathIsShown) {
    const hardening::ThrowawayUser user;
    if (!user.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
    const fs::path file = WidgetSnapshot::file(user.home());
    fs::create_directories(file.parent_path());
    writeFile(file, kValid);
    user.ownHome();
    const auto run = user.run({user.install(VEXLA_WIDGET_BINARY).string(), "snapshot"});
    EXPECT_TRUE(run.exitedWith(0)) << run.err;
    EXPECT_NE(run.out.find("\"healthScore\":92"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, ::testing::Range<std::size_t>(0, hostileFiles().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             std::string name;
                             for (const char c : std::string(hostileFiles()[param.param].name)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

}  // namespace
