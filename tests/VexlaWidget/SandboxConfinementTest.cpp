// A child process confines itself as the host does, then tries: it may read widget.json through the
// read-only exception and nothing outside it, and it may create, change or remove nothing anywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/FileIO.h"
#include "Support/ChildProcess.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "WidgetKit/Sandbox/Landlock.h"
#include "WidgetKit/Sandbox/Sandbox.h"

namespace {

namespace fs = std::filesystem;
using widgetkit::SandboxEntitlements;
using widgetkit::SandboxOutput;

// Each operation answers 0 when it succeeded, else the errno it failed with.
using Operation = std::function<int()>;

// The system call runs while the argument is evaluated, so errno still holds its error when the
// body reads it. Nothing may come between the two.
int result(bool ok) {
    return ok ? 0 : errno;
}

// The path is captured by value because the operation runs later, in a child, after this function
// has returned.
Operation readFile(fs::path path) {
    return [path] {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno;
        char byte;
        // One byte is enough to prove the read. An empty file gives 0, which counts as success;
        // only -1 is a refusal.
        const bool ok = read(fd, &byte, 1) >= 0;
        // Saved before close, which may overwrite errno.
        const int error = errno;
        close(fd);
        return ok ? 0 : error;
    };
}

// Opening the folder is the whole test: no entry is read, so an empty folder also answers 0.
Operation listFolder(fs::path path) {
    return [path] {
        DIR* dir = opendir(path.c_str());
        if (dir == nullptr) return errno;
        closedir(dir);
        return 0;
    };
}

// O_EXCL makes an existing file fail with EEXIST, so 0 proves that a new file was made. The file
// is left in place for the operations after it.
Operation createFile(fs::path path) {
    return [path] {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return errno;
        close(fd);
        return 0;
    };
}

// Without O_CREAT a missing file is ENOENT, not a new file, and without O_TRUNC the contents
// survive an open that is allowed.
Operation openForWriting(fs::path path) {
    return [path] {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return errno;
        close(fd);
        return 0;
    };
}

// Truncates by path, with no descriptor opened for writing first, so the answer is about
// truncation and not about the open.
Operation truncateFile(fs::path path) {
    return [path] { return result(truncate(path.c_str(), 0) == 0); };
}
Operation removeFile(fs::path path) {
    return [path] { return result(unlink(path.c_str()) == 0); };
}
// Both folders are involved in a rename, the one losing the name and the one gaining it; 0 needs
// both to allow it.
Operation renameFile(fs::path from, fs::path to) {
    return [from, to] { return result(rename(from.c_str(), to.c_str()) == 0); };
}
Operation makeFolder(fs::path path) {
    return [path] { return result(mkdir(path.c_str(), 0755) == 0); };
}
// symlink does not look at its target, so the answer depends only on the folder that would hold
// the link.
Operation makeSymlink(fs::path path) {
    return [path] { return result(symlink("/etc/passwd", path.c_str()) == 0); };
}
Operation makeFifo(fs::path path) {
    return [path] { return result(mkfifo(path.c_str(), 0644) == 0); };
}

// The port needs a socket that listens, but nobody has to accept: the kernel completes the
// connection from the backlog. With no listener an allowed connect would fail with ECONNREFUSED
// and not answer 0.
Operation connectTo(int port) {
    return [port] {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        // Kept before close for the same reason as in readFile.
        const int error = errno;
        close(fd);
        return ok ? 0 : error;
    };
}

// Signal 0 delivers nothing: the kernel only checks that the process exists and may be signalled,
// so the parent goes on undisturbed.
Operation signalParent() {
    return [] { return result(kill(getppid(), 0) == 0); };
}

// execve in a grandchild; its exit status carries the errno.
Operation execute(fs::path program) {
    // The fork keeps the confined child alive: a successful execve would replace it, and the
    // results gathered so far would be lost.
    return [program] {
        const pid_t pid = fork();
        if (pid == 0) {
            char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
            char* const envp[] = {nullptr};
            execve(program.c_str(), argv, envp);
            // Reached only when execve failed. The errno fits an exit status (EACCES is 13), and
            // _exit leaves without flushing the stream buffers copied by fork. When execve
            // succeeds the status is the program's own, so /usr/bin/true yields 0, the same as
            // "allowed".
            _exit(errno == 0 ? 255 : errno);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal gives -1, which equals neither 0 nor an errno and so fails whatever
        // was expected.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
}

// The name travels through runConfined's text report and is read back with >>, so it must be one
// word, must not be "extra", and must differ from the other names in its list, or a later result
// overwrites an earlier one.
struct Expectation {
    std::string name;
    Operation operation;
    int expected;  // 0 for allowed, else the errno of the refusal
};

// The outcome of confining a child and running the operations in it, in order.
struct ConfinedRun {
    // The report's first line. It is filled even when confinement failed, while the other two then
    // stay empty.
    std::string status;  // the sandbox status the child reached
    std::map<std::string, int> results;
    std::string extra;  // what `more` returned
};

// The child reports as text: the status on the first line, then "name code" for each operation,
// then "extra" and what `more` returned. The parent parses that back into a ConfinedRun. For
// example "read-home-file 13" becomes results["read-home-file"] = 13.
ConfinedRun runConfined(const widgetkit::SandboxPolicy& policy, const std::vector<Expectation>& operations,
                        const std::function<std::string()>& more = {}) {
    // Confinement cannot be lifted from a process once it is in force, so it happens in a child
    // and the test itself stays free to inspect and clean up the files.
    const auto child = hardening::runInChild(
        [&] {
            const auto outcome = widgetkit::confine(policy);
            std::ostringstream out;
            out << outcome.status.description() << "\n";
            // Without confinement the operations would really remove and rename files, so none is
            // run. Callers assert the status before they look at the results.
            if (!outcome.status.inForce()) return out.str();
            // Run strictly in list order, with `more` last: an operation may rely on a file an
            // earlier one created or left alone.
            for (const auto& op : operations) out << op.name << " " << op.operation() << "\n";
            if (more) out << "extra " << more() << "\n";
            return out.str();
        },
        std::chrono::seconds(20));
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_TRUE(child.exitedWith(0)) << child.err;
    ConfinedRun run;
    std::istringstream lines(child.out);
    std::getline(lines, run.status);
    std::string name;
    while (lines >> name) {
        if (name == "extra") {
            // The rest of the line is taken whole, so `more` may return words with spaces but no
            // line break. From "extra 77" this reads " 77", and the leading space is then dropped.
            std::getline(lines, run.extra);
            if (!run.extra.empty() && run.extra.front() == ' ') run.extra.erase(0, 1);
            continue;
        }
        int code = -1;
        lines >> code;
        run.results[name] = code;
    }
    return run;
}

// Walks the expectations and not the results, so an operation that never reported is a failure.
// The ASSERT leaves this helper only; the calling test goes on.
void expectResults(const ConfinedRun& run, const std::vector<Expectation>& operations) {
    for (const auto& op : operations) {
        ASSERT_TRUE(run.results.contains(op.name)) << op.name;
        EXPECT_EQ(run.results.at(op.name), op.expected)
            << op.name << ": got " << std::strerror(run.results.at(op.name)) << ", expected "
            << (op.expected == 0 ? "success" : std::strerror(op.expected));
    }
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own root under /tmp: a home with a saved snapshot inside the exception
// folder, a private file in that home, and a copy of the snapshot outside it. The entitlements are
// read from the source tree's own file, so a change there is tested here.
class SandboxConfinementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto abi = widgetkit::landlock::kernelABI();
        if (!abi)
            GTEST_SKIP() << "Landlock is not available on this kernel; confinement cannot be tested here";
        // The status names the level actually used, which is the lower of what the kernel offers
        // and what the code knows. If the kernel offered 9 and the code knew 6, this would be 6.
        abi_ = std::min(*abi, widgetkit::landlock::kHighestKnownABI);
        // A writable array, because mkdtemp puts the chosen name in place of the X's.
        char pattern[] = "/tmp/vexla-sandbox-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Set only once the folder exists. TearDown also runs after a skip or a failed SetUp, and
        // an empty root_ tells it that there is nothing to remove.
        root_ = pattern;
        home_ = root_ / "home";
        folder_ = home_ / "Library/Application Support/Vexla";
        snapshot_.save(home_);
        ASSERT_TRUE(fs::exists(vexla::WidgetSnapshot::file(home_)));
        outside_ = root_ / "outside.json";
        // The same valid snapshot as inside the exception, so a refused read is due to where the
        // file lies and not to its contents.
        fs::copy_file(vexla::WidgetSnapshot::file(home_), outside_);
        std::ofstream(home_ / "notes.txt") << "not for the widget";
        const auto bytes =
            foundation::readWholeFile(fs::path(VEXLA_SOURCE_DIR) / "VexlaWidget/VexlaWidget.entitlements");
        ASSERT_TRUE(bytes.has_value());
        const auto entitlements = SandboxEntitlements::fromPropertyList(*bytes);
        ASSERT_TRUE(entitlements.has_value());
        entitlements_ = *entitlements;
    }

    void TearDown() override {
        // With an error code remove_all does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }

    widgetkit::SandboxPolicy policy(const SandboxOutput& output = {}) const {
        return widgetkit::sandboxPolicy(entitlements_, home_, "/nonexistent/bin", output);
    }

    std::string expectedStatus() const { return "landlock-abi-" + std::to_string(abi_); }

    // "absent" stands for every reason load returned nothing, refusal and missing file alike.
    // Tests therefore also check that the same load gives "77" where it is allowed.
    static std::string loadInChild(const fs::path& home) {
        const auto loaded = vexla::WidgetSnapshot::load(home);
        return loaded ? std::to_string(loaded->healthScore) : "absent";
    }

    // The 77 is the health score that loadInChild turns into the text the tests compare with.
    const vexla::WidgetSnapshot snapshot_{foundation::Date::fromSecondsAndNanoseconds(1714555800, 0),
                                          77,
                                          3,
                                          123456,
                                          500000000000,
                                          100000000000,
                                          std::nullopt};
    int abi_ = 0;
    fs::path root_, home_, folder_, outside_;
    SandboxEntitlements entitlements_;
};

TEST_F(SandboxConfinementTest, ReadsOnlyThroughTheExceptionAndChangesNothingAnywhere) {
    const fs::path file = vexla::WidgetSnapshot::file(home_);
    // Opened by the unconfined test process with port 0, so the kernel picks a free port, which
    // getsockname then reads back. It stays open until the child has ended, so that a connect
    // refused by the sandbox is told apart from one that finds no listener.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    std::vector<Expectation> operations = {
        {"read-widget-json", readFile(file), 0},
        {"list-exception-folder", listFolder(folder_), 0},
        {"read-system-library-folder", listFolder("/usr/lib"), 0},
        {"read-outside-file", readFile(outside_), EACCES},
        {"read-home-file", readFile(home_ / "notes.txt"), EACCES},
        {"list-home", listFolder(home_), EACCES},
        {"list-library", listFolder(home_ / "Library"), EACCES},
        // The user database's folder lends its files, by name, and nothing else.
        {"list-etc", listFolder("/etc"), EACCES},
        {"read-system-state", readFile("/var/lib/dpkg/status"), EACCES},
        {"create-in-tmp", createFile("/tmp/vexla-sandbox-probe-" + std::to_string(getpid())), EACCES},
        {"create-in-exception", createFile(folder_ / "new.json"), EACCES},
        {"create-in-home", createFile(home_ / "new.txt"), EACCES},
        {"write-widget-json", openForWriting(file), EACCES},
        {"remove-widget-json", removeFile(file), EACCES},
        {"rename-widget-json", renameFile(file, folder_ / "moved.json"), EACCES},
        {"make-folder-in-exception", makeFolder(folder_ / "sub"), EACCES},
        {"make-folder-in-tmp", makeFolder(root_ / "sub"), EACCES},
        {"make-symlink-in-exception", makeSymlink(folder_ / "link"), EACCES},
        {"make-fifo-in-tmp", makeFifo(root_ / "fifo"), EACCES},
        {"execute-a-program", execute("/usr/bin/true"), EACCES},
    };
    // Rights the kernel knows only from some ABI level on.
    if (abi_ >= 3) operations.push_back({"truncate-widget-json", truncateFile(file), EACCES});
    // Below these levels the kernel does not restrict the operation and it would succeed, so it is
    // left out of the list. A signal that is held back answers EPERM, where the file and network
    // rules answer EACCES.
    if (abi_ >= 4) operations.push_back({"connect-tcp", connectTo(port), EACCES});
    if (abi_ >= 6) operations.push_back({"signal-outside-the-sandbox", signalParent(), EPERM});

    const std::string before = readBytes(file);
    const auto run = runConfined(policy(), operations, [&] {
        // The widget's own reader works, and the shared module's writer fails without a trace.
        const std::string loaded = loadInChild(home_);
        snapshot_.save(home_);
        return loaded;
    });
    close(listener);
    ASSERT_EQ(run.status, expectedStatus());
    expectResults(run, operations);
    EXPECT_EQ(run.extra, "77");
    EXPECT_EQ(readBytes(file), before);
    // The folder held widget.json alone. A count of 1 also shows that the refused save left no
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
        << "nothing was added";
}

TEST_F(SandboxConfinementTest, SymbolicLinksCannotWidenTheException) {
    const fs::path file = vexla::WidgetSnapshot::file(home_);
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    fs::copy_file(file, elsewhere / "widget.json");

    const struct {
        const char* why;
        std::function<void()> arrange;
    } cases[] = {
        {"widget.json links to a file outside",
         [&] {
             // The path still lies inside the exception, but the file it leads to does not. The
             // kernel judges the file reached, not the name used.
             fs::remove(file);
             fs::create_symlink(outside_, file);
         }},
        {"the exception folder links to a folder outside",
         [&] {
             fs::remove_all(folder_);
             fs::create_directory_symlink(elsewhere, folder_);
         }},
        {"a folder above the exception links outside",
         [&] {
             fs::remove_all(home_ / "Library");
             fs::create_directories(elsewhere / "Library/Application Support");
             // Two links make the usual path end outside: home/Library leads to elsewhere/Library,
             // and the Vexla folder in there leads back to elsewhere, where widget.json lies.
             fs::create_directory_symlink(elsewhere, elsewhere / "Library/Application Support/Vexla");
             fs::create_directory_symlink(elsewhere / "Library", home_ / "Library");
         }},
    };
    for (const auto& c : cases) {
        // remove_all deletes a link and not what it points to, so the copies under elsewhere
        // survive from one case to the next.
        fs::remove_all(home_ / "Library");
        snapshot_.save(home_);
        c.arrange();
        // Shows that the links resolve to a valid snapshot; without it "absent" under confinement
        // could just mean a broken link.
        ASSERT_EQ(loadInChild(home_), "77") << c.why << ": readable before confinement";
        const std::vector<Expectation> operations = {{"read", readFile(file), EACCES}};
        const auto run = runConfined(policy(), operations, [&] { return loadInChild(home_); });
        ASSERT_EQ(run.status, expectedStatus()) << c.why;
        expectResults(run, operations);
        EXPECT_EQ(run.extra, "absent") << c.why;
    }
}

TEST_F(SandboxConfinementTest, AMissingExceptionFolderStaysUnreadableEvenOnceCreated) {
    fs::remove_all(home_ / "Library");
    const auto run = runConfined(policy(), {{"make-library", makeFolder(home_ / "Library"), EACCES}},
                                 [&] { return loadInChild(home_); });
    ASSERT_EQ(run.status, expectedStatus());
    EXPECT_EQ(run.results.at("make-library"), EACCES);
    EXPECT_EQ(run.extra, "absent");

    // Made by another process while the confined one runs, it is still not granted: rules attach to
    // what existed at confinement. The writer is forked before confinement, so it is free.
    const auto late = hardening::runInChild(
        [&] {
            int go[2];
            if (pipe(go) != 0) return std::string("no pipe");
            // Forked first because a child inherits its parent's Landlock domain; a writer forked
            // after confine would be refused too.
            const pid_t writer = fork();
            if (writer == 0) {
                // With its own copy of the write end closed, the writer sees end of file if the
                // confining process ends early, and leaves without saving instead of waiting
                // forever.
                close(go[1]);
                char byte = 0;
                if (read(go[0], &byte, 1) == 1) snapshot_.save(home_);
                _exit(0);
            }
            close(go[0]);
            const auto outcome = widgetkit::confine(policy());
            // Sent only after confine has returned, so the folder cannot exist while the rules are
            // being made.
            if (write(go[1], "g", 1) != 1) return std::string("no go");
            int status = 0;
            // Waiting for the writer ensures that the load below runs after the save, so "absent"
            // means refused and not too early.
            waitpid(writer, &status, 0);
            if (!outcome.status.inForce()) return std::string("unconfined");
            return loadInChild(home_);
        },
        std::chrono::seconds(20));
    EXPECT_TRUE(late.exitedWith(0));
    EXPECT_EQ(late.out, "absent");
    EXPECT_EQ(loadInChild(home_), "77") << "the file was written and is readable unconfined";
}

TEST_F(SandboxConfinementTest, TheNamedOutputIsTheOnlyWritablePlace) {
    const fs::path out = root_ / "out";
    fs::create_directories(out);
    const fs::path existing = root_ / "one.png";
    std::ofstream(existing) << "old";
    // The first three depend on their order: small.png is created, found unreadable, then removed.
    // Writing to the output does not include reading it back, and only plain files may be made
    // there.
    const std::vector<Expectation> operations = {
        {"create-in-out", createFile(out / "small.png"), 0},
        {"read-in-out", readFile(out / "small.png"), EACCES},
        {"replace-in-out", removeFile(out / "small.png"), 0},
        {"make-folder-in-out", makeFolder(out / "sub"), EACCES},
        {"make-symlink-in-out", makeSymlink(out / "link"), EACCES},
        {"rewrite-named-file", openForWriting(existing), 0},
        {"create-beside-named-file", createFile(root_ / "two.png"), EACCES},
        {"create-in-exception", createFile(folder_ / "x"), EACCES},
        {"read-outside-file", readFile(outside_), EACCES},
    };
    const auto run = runConfined(policy(SandboxOutput{{out}, {existing}}), operations, [&] {
        // An atomic write (temporary file, rename) into the folder works.
        return std::string(foundation::writeAtomically(out / "medium.png", "png") ? "written" : "failed");
    });
    ASSERT_EQ(run.status, expectedStatus());
    expectResults(run, operations);
    EXPECT_EQ(run.extra, "written");
    EXPECT_EQ(readBytes(out / "medium.png"), "png");
}

}  // namespace
