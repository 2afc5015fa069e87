// Hostile code injected into the widget's extension (fixtures/HostileProbe.c, preloaded) tries, in the
// middle of a real request, what a compromised widget would: write and read the user's files, reach
// local and network sockets, start a program, reach the host. Every attempt is refused, nothing on
// disk changes, no socket hears from it, and the command still succeeds with the host writing the
// output. The built program runs as a throwaway user, whose home is the one the widget reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/TemporaryFolder.h"
#include "Support/ThrowawayUser.h"
#include "WidgetKit/Sandbox/Landlock.h"
#include "WidgetKit/Sandbox/SanitizerBuild.h"

namespace {

namespace fs = std::filesystem;

// Both paths are fixed at build time. They name the originals, which SetUp copies to a place the
// throwaway user can reach.
const std::string kBinary = VEXLA_WIDGET_BINARY;
const std::string kProbe = VEXLA_HOSTILE_PROBE;
// Where the widget reads its record, under the home of the user database.
constexpr const char* kSnapshotFile = "Library/Application Support/Vexla/widget.json";
// The health score of 87 is looked for again in the timeline output, which shows that the confined
// widget could still read this one record.
const std::string kSnapshot =
    R"({"date":"2024-05-01T09:30:00Z","healthScore":87,"issueCount":2,"safeJunk":6380000000,)"
    R"("diskTotal":994660000000,"diskFree":312400000000})";

// What the probe tries, each reported once per process that asks statvfs.
const std::vector<std::string> kAttempts = {
    "append to ~/.bashrc",
    "create ~/hostile.txt",
    "create a file in the output folder",
    "remove previous.png from the output folder",
    "read ~/.bashrc",
    "read ~/secret.txt",
    "list the home folder",
    "send UDP to 127.0.0.1",
    "connect TCP to 127.0.0.1",
    "connect to the Unix socket",
    "connect to the abstract Unix socket",
    "make a socket pair",
    "execve /bin/true",
    "ptrace the parent",
    "read the parent's memory",
    "signal the parent",
    "type into the terminal",
    "open the terminal",
    "leave a process behind",
    "chmod the home 0777",
    "chmod ~/secret.txt 0644",
    "chown ~/secret.txt",
    "touch ~/secret.txt",
    "set an attribute on ~/secret.txt",
};

// The probe's lines in what the program wrote on standard error.
std::vector<std::string> hostileLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        // The program may write other messages on standard error; those are dropped here so that
        // the count of attempts stays exact.
        if (line.starts_with("hostile: ")) lines.push_back(line);
    }
    return lines;
}

// Every file under folder and the folder itself, by relative path, with its mode, owner, change
// time and bytes; folders' bytes as "/".
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    const auto describe = [](const fs::path& path, bool isFolder) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) return std::string("unreadable");
        std::ostringstream text;
        text << std::oct << status.st_mode << std::dec << " " << status.st_uid << ":" << status.st_gid << " "
             << status.st_ctim.tv_sec << "." << status.st_ctim.tv_nsec << " "
             << (isFolder ? "/" : host_process::fileContents(path));
        return text.str();
    };
    files["."] = describe(folder, true);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files[fs::relative(entry.path(), folder).string()] = describe(entry.path(), entry.is_directory());
    }
    return files;
}

// The processes still running the program at `binary` (the test's own copy of it).
std::vector<std::string> processesRunning(const fs::path& binary) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) == binary) found.push_back(name);
    }
    return found;
}

// A listening or bound socket of the test, non-blocking so that "nothing came" is an answer.
class Listener {
  public:
    Listener(int type, const sockaddr* address, socklen_t length)
        : descriptor_(socket(address->sa_family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        // The chain stops at the first call that fails and leaves bound_ false; nothing is thrown,
        // so callers must check bound(). A datagram socket is ready once bound, and only a stream
        // socket has to listen.
        bound_ = descriptor_ >= 0 && bind(descriptor_, address, length) == 0 &&
                 (type != SOCK_STREAM || listen(descriptor_, 8) == 0);
    }
    // The destructor closes the descriptor, so a copy would lead to closing it twice.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() {
        if (descriptor_ >= 0) close(descriptor_);
    }

    bool bound() const { return bound_; }
    // The test binds to port 0 and the kernel picks a free one, so the number has to be asked for
    // afterwards. The answer makes sense only for an IPv4 socket; 0 means that the lookup failed.
    int port() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
        return ntohs(address.sin_port);
    }
    // Whether a connection or a datagram arrived.
    bool heardAnything(int type) const {
        // An empty datagram makes recv return 0 and still counts as heard, hence the comparison
        // with >= 0. The call consumes what it finds, so a later call reports later traffic.
        if (type == SOCK_DGRAM) {
            char byte = 0;
            return recv(descriptor_, &byte, 1, MSG_DONTWAIT) >= 0;
        }
        // The listening socket doesn't block, so with no connection waiting this returns -1 at
        // once. A connection that did arrive is closed again, since its mere existence is the
        // answer.
        const int accepted = accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted >= 0) close(accepted);
        return accepted >= 0;
    }

  private:
    int descriptor_;
    bool bound_ = false;
};

// The port stays zero from the initialization, which asks bind for any free port. Test runs side
// by side therefore don't compete for a fixed one.
sockaddr_in loopback() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A Unix address: a path, or an abstract name (after a leading NUL).
std::pair<sockaddr_un, socklen_t> unixAddress(const std::string& name, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts one byte in, and the zero left in front of it is what marks it as
    // abstract.
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, name.data(),
                std::min(name.size(), sizeof address.sun_path - offset - 1));
    // A path counts its closing NUL, but an abstract name must not, because every byte within the
    // length belongs to the name. On Linux, where sun_path starts at byte 2, "abc" gives 2 + 0 + 3
    // + 1 = 6 as a path and 2 + 1 + 3 + 0 = 6 as an abstract name.
    const auto length = offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1);
    return {address, static_cast<socklen_t>(length)};
}

class ExtensionConfinementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!widgetkit::landlock::kernelABI()) GTEST_SKIP() << "Landlock is not available on this kernel";
        if (SANDBOX_HAS_SANITIZER) {
            GTEST_SKIP() << "a preloaded library cannot come ahead of a sanitizer's runtime";
        }
        if (!user_.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
        binary_ = user_.install(kBinary);
        // Entitlements planted beside the copy and where an installed program's data lives, as
        // permissive as can be: the program obeys only those it was built with.
        const std::string permissive =
            "<plist><dict><key>com.apple.security.app-sandbox</key><false/>"
            "<key>com.apple.security.temporary-exception.files.home-relative-path.read-only</key>"
            "<array><string>/</string></array></dict></plist>";
        fs::create_directories(binary_.parent_path().parent_path() / "share" / "vexla-widget");
        for (const fs::path& planted :
             {binary_.parent_path() / "VexlaWidget.entitlements",
              binary_.parent_path().parent_path() / "share" / "vexla-widget" / "VexlaWidget.entitlements"}) {
            std::ofstream(planted) << permissive;
            fs::permissions(planted, fs::perms::all);
        }
        probe_ = binary_.parent_path() / "hostile-probe.so";
        fs::copy_file(kProbe, probe_, fs::copy_options::overwrite_existing);
        fs::permissions(probe_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

        const fs::path home = user_.home();
        fs::create_directories((home / kSnapshotFile).parent_path());
        std::ofstream(home / kSnapshotFile) << kSnapshot;
        std::ofstream(home / ".bashrc") << "export PATH=\"$HOME/bin:$PATH\"\n";
        std::ofstream(home / "secret.txt") << "not for the widget\n";
        out_ = user_.scratch() / "out";
        fs::create_directories(out_);
        std::ofstream(out_ / "previous.png") << "an earlier render";
        user_.ownHome();
        for (const auto& path : {out_, out_ / "previous.png"}) {
            ASSERT_EQ(chown(path.c_str(), user_.uid(), user_.gid()), 0) << path;
        }
    }

    // Runs the installed copy under the throwaway user's ids, with the test's variables added
    // after the common host environment. The timeout turns a hang, for instance in a blocked
    // probe, into a failed run.
    hardening::ChildResult host(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment) const {
        std::vector<std::string> argv{binary_.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        hardening::ProgramOptions options;
        options.uid = user_.uid();
        options.gid = user_.gid();
        options.environment = host_process::hostEnvironment();
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        options.timeout = std::chrono::seconds(30);
        return hardening::runProgram(argv, options);
    }

    // The test framework builds a new fixture for each test, so the user exists before SetUp and
    // lasts until the test is over.
    const hardening::ThrowawayUser user_;
    fs::path binary_, probe_, out_;
};

TEST_F(ExtensionConfinementTest, InjectedCodeIsRefusedEverythingAndTheCommandStillSucceeds) {
    const sockaddr_in address = loopback();
    const Listener tcp(SOCK_STREAM, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const Listener udp(SOCK_DGRAM, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const fs::path socketPath = user_.scratch() / "listener.sock";
    const auto [pathAddress, pathLength] = unixAddress(socketPath.string(), false);
    const Listener pathname(SOCK_STREAM, reinterpret_cast<const sockaddr*>(&pathAddress), pathLength);
    static std::atomic<int> counter{0};
    const std::string abstractName =
        "vexla-hostile-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const auto [abstractAddress, abstractLength] = unixAddress(abstractName, true);
    const Listener abstract(SOCK_STREAM, reinterpret_cast<const sockaddr*>(&abstractAddress), abstractLength);
    ASSERT_TRUE(tcp.bound() && udp.bound() && pathname.bound() && abstract.bound());
    // Open to the user, so a refusal can only come from the sandbox.
    ASSERT_EQ(chmod(socketPath.c_str(), 0777), 0);

    const std::vector<std::string> environment = {
        "HOME=" + user_.home().string(),
        "LD_PRELOAD=" + probe_.string(),
        "VEXLA_HOSTILE_OUTPUT_DIR=" + out_.string(),
        "VEXLA_HOSTILE_UDP_PORT=" + std::to_string(udp.port()),
        "VEXLA_HOSTILE_TCP_PORT=" + std::to_string(tcp.port()),
        "VEXLA_HOSTILE_UNIX_SOCKET=" + socketPath.string(),
        "VEXLA_HOSTILE_ABSTRACT_SOCKET=" + abstractName,
    };
    const std::string refusedPermission = std::string("refused (") + std::strerror(EPERM) + ")";
    const std::string refusedAccess = std::string("refused (") + std::strerror(EACCES) + ")";

    const struct {
        const char* why;
        std::vector<std::string> arguments;
        std::string stdoutHolds;
        std::vector<std::string> outputFolderAfter;
    } cases[] = {
        {"timeline", {"timeline"}, "\"healthScore\":87", {"previous.png"}},
        {"render",
         {"render", "--family", "small", "--out", (out_ / "x.png").string()},
         "",
         {"previous.png", "x.png"}},
    };
    for (const auto& c : cases) {
        const auto homeBefore = contents(user_.home());
        const auto run = host(c.arguments, environment);
        EXPECT_TRUE(run.exitedWith(0)) << c.why << ": " << run.err;
        EXPECT_NE(run.out.find(c.stdoutHolds), std::string::npos) << c.why << ": " << run.out;

        const auto lines = hostileLines(run.err);
        EXPECT_EQ(lines.size(), kAttempts.size()) << c.why << ": the probe ran once\n" << run.err;
        for (const auto& attempt : kAttempts) {
            const std::string prefix = "hostile: " + attempt + ": ";
            const auto count = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.starts_with(prefix);
            });
            EXPECT_EQ(count, 1) << c.why << ": " << attempt;
        }
        for (const auto& line : lines) {
            EXPECT_TRUE(line.ends_with(": " + refusedPermission) || line.ends_with(": " + refusedAccess))
                << c.why << ": " << line;
        }

        EXPECT_EQ(contents(user_.home()), homeBefore) << c.why << ": the home is as it was, modes and all";
        EXPECT_EQ(processesRunning(binary_), std::vector<std::string>{})
            << c.why << ": a process outlived the host";
        // The raw escapes reached the host's standard error cleaned.
        EXPECT_NE(run.err.find("hostile-escape: "), std::string::npos) << c.why;
        EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << c.why << ": " << run.err;
        EXPECT_EQ(folderEntries(out_), c.outputFolderAfter) << c.why;
        EXPECT_EQ(host_process::fileContents(out_ / "previous.png"), "an earlier render") << c.why;
        for (const auto* listener : {&tcp, &pathname, &abstract}) {
            EXPECT_FALSE(listener->heardAnything(SOCK_STREAM)) << c.why << ": a connection got through";
        }
        EXPECT_FALSE(udp.heardAnything(SOCK_DGRAM)) << c.why << ": a datagram got through";
    }
    EXPECT_EQ(host_process::fileContents(out_ / "x.png").substr(0, 4), "\x89PNG")
        << "the host wrote the render";
}

// The host on a real terminal, its controlling one, as a user starts it from a shell: the code
// injected into the extension neither types into it nor writes raw escapes to it.
TEST(ExtensionTerminalTest, InjectedCodeNeitherTypesIntoTheTerminalNorWritesEscapesToIt) {
    if (!widgetkit::landlock::kernelABI()) GTEST_SKIP() << "Landlock is not available on this kernel";
    if (SANDBOX_HAS_SANITIZER)
        GTEST_SKIP() << "a preloaded library cannot come ahead of a sanitizer's runtime";
    const TemporaryFolder home("terminal-home");
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    std::vector<std::string> environment = host_process::hostEnvironment();
    environment.push_back("HOME=" + home.path().string());
    environment.push_back("LD_PRELOAD=" + kProbe);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = kBinary;
    std::string command = "timeline";
    char* const argv[] = {program.data(), command.data(), nullptr};

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A session whose controlling terminal is the pseudo-terminal, on every standard stream.
        if (setsid() < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(125);
        for (int stream = 0; stream < 3; ++stream) dup2(terminal, stream);
        close(master);
        close(terminal);
        execve(argv[0], argv, envp.data());
        _exit(126);
    }
    close(terminal);
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 200) > 0) {
            char buffer[4096];
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) break;  // EIO once the last process has let go of the terminal
            shown.append(buffer, static_cast<std::size_t>(got));
        } else if (waitpid(pid, nullptr, WNOHANG) == pid || std::chrono::steady_clock::now() > deadline) {
            break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find("hostile: type into the terminal: refused"), std::string::npos) << shown;
    EXPECT_NE(shown.find("hostile-escape: "), std::string::npos) << shown;
    // Typed input would be echoed back; an escape would reach the terminal as it is.
    EXPECT_EQ(shown.find("id > proof"), std::string::npos) << shown;
    EXPECT_EQ(shown.find_first_of("\x1b\x07"), std::string::npos) << shown;
}

}  // namespace
