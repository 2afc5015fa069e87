// The extension's system-call filter, installed in a forked child: what it refuses fails with EPERM,
// what the extension does every day still works, and another architecture's call ends the process.

#include "WidgetKit/Sandbox/SystemCallFilter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/io_uring.h>
#include <linux/sched.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "WidgetKit/Sandbox/Rules/SystemCallFilterRules.h"
#include "WidgetKit/Sandbox/SanitizerBuild.h"

extern "C" const sock_filter widgetkit_system_call_filter[];
extern "C" const std::size_t widgetkit_system_call_filter_length;

namespace {

// Made before the filter, as the socket to the host is; and a file of the process's own, whose
// metadata it must not change either.
struct OpenDescriptors {
    int pipe[2] = {-1, -1};
    int socket[2] = {-1, -1};
    std::string file;
    int fileDescriptor = -1;
};

// Each operation answers 0 when it succeeded, else the errno it failed with.
using Operation = std::function<int(const OpenDescriptors&)>;

int closing(long descriptor) {
    if (descriptor < 0) return errno;
    close(static_cast<int>(descriptor));
    return 0;
}

int makeSocket(int family, int type, int protocol = 0) {
    return closing(socket(family, type | SOCK_CLOEXEC, protocol));
}

// A call that would make a child: the child leaves at once, the parent reaps it.
int reaped(long pid) {
    if (pid == 0) _exit(0);
    if (pid < 0) return errno;
    int status = 0;
    waitpid(static_cast<pid_t>(pid), &status, 0);
    return 0;
}

// execve in this process: were it allowed, the child would become the program and report nothing.
int execute(const char* program) {
    char* const argv[] = {const_cast<char*>(program), nullptr};
    char* const envp[] = {nullptr};
    execve(program, argv, envp);
    return errno;
}

int succeeded(long result) {
    return result == 0 ? 0 : errno;
}

// ioctl as the kernel reads it: the request's upper 32 bits are ignored there, so must be here.
int control(int descriptor, unsigned long request) {
    int value = 0;
    return succeeded(syscall(SYS_ioctl, descriptor, request, &value));
}

int roundTrip(int writeEnd, int readEnd) {
    char byte = 'x';
    if (write(writeEnd, &byte, 1) != 1) return errno;
    byte = 0;
    if (read(readEnd, &byte, 1) != 1) return errno;
    return byte == 'x' ? 0 : EIO;
}

int readOwnMemory() {
    char source = 'x';
    char target = 0;
    const iovec local{&target, 1};
    const iovec remote{&source, 1};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == 1 ? 0 : errno;
}

int peekParent() {
    errno = 0;
    const long word = ptrace(PTRACE_PEEKDATA, getppid(), nullptr, nullptr);
    return word == -1 && errno != 0 ? errno : 0;
}

int startThread() {
    int ran = EIO;
    std::thread([&ran] { ran = 0; }).join();
    return ran;
}

struct Case {
    const char* name;
    Operation operation;
    int expected;  // 0 for allowed, else the errno of the refusal
};

TEST(SystemCallFilterTest, RefusesWhatTheExtensionNeverDoesAndKeepsWhatItDoes) {
    const std::vector<Case> cases = {
        {"socket-unix", [](const auto&) { return makeSocket(AF_UNIX, SOCK_STREAM); }, EPERM},
        {"socket-inet", [](const auto&) { return makeSocket(AF_INET, SOCK_DGRAM); }, EPERM},
        {"socket-inet6", [](const auto&) { return makeSocket(AF_INET6, SOCK_STREAM); }, EPERM},
        {"socket-netlink", [](const auto&) { return makeSocket(AF_NETLINK, SOCK_RAW, 0); }, EPERM},
        {"socketpair",
         [](const auto&) {
             int pair[2];
             if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return errno;
             close(pair[0]);
             close(pair[1]);
             return 0;
         },
         EPERM},
        {"io-uring-setup",
         [](const auto&) {
             io_uring_params params{};
             return closing(syscall(SYS_io_uring_setup, 1, &params));
         },
         EPERM},
        {"execve", [](const auto&) { return execute("/bin/true"); }, EPERM},
        // Nothing outlives the pass: threads only. Instrumented builds keep a bare clone for the
        // leak check's tracer.
        {"fork-call", [](const auto&) { return reaped(syscall(SYS_fork)); }, EPERM},
        // The C library's fork is a clone without CLONE_THREAD.
        {"fork", [](const auto&) { return reaped(fork()); }, SANDBOX_HAS_SANITIZER ? 0 : EPERM},
        {"clone-a-process",
         [](const auto&) { return reaped(syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr)); },
         SANDBOX_HAS_SANITIZER ? 0 : EPERM},
        // Metadata of files it could otherwise reach.
        {"chmod", [](const OpenDescriptors& open) { return succeeded(chmod(open.file.c_str(), 0777)); },
         EPERM},
        {"fchmod", [](const OpenDescriptors& open) { return succeeded(fchmod(open.fileDescriptor, 0777)); },
         EPERM},
        {"fchmodat2",
         [](const OpenDescriptors& open) {
             return succeeded(syscall(452, AT_FDCWD, open.file.c_str(), 0777, 0));
         },
         EPERM},
        {"chown", [](const OpenDescriptors& open) { return succeeded(chown(open.file.c_str(), 0, 0)); },
         EPERM},
        {"utimensat",
         [](const OpenDescriptors& open) {
             return succeeded(utimensat(AT_FDCWD, open.file.c_str(), nullptr, 0));
         },
         EPERM},
        {"setxattr",
         [](const OpenDescriptors& open) {
             return succeeded(setxattr(open.file.c_str(), "user.hostile", "x", 1, 0));
         },
         EPERM},
        {"removexattr",
         [](const OpenDescriptors& open) {
             return succeeded(fremovexattr(open.fileDescriptor, "user.hostile"));
         },
         EPERM},
        // Typing into a terminal, also with the request's upper bits set.
        {"ioctl-tiocsti", [](const OpenDescriptors& open) { return control(open.pipe[1], TIOCSTI); }, EPERM},
        {"ioctl-tiocsti-high-bits",
         [](const OpenDescriptors& open) { return control(open.pipe[1], (1UL << 32U) | TIOCSTI); }, EPERM},
        {"ioctl-tioclinux", [](const OpenDescriptors& open) { return control(open.pipe[1], TIOCLINUX); },
         EPERM},
        {"ioctl-setflags",
         [](const OpenDescriptors& open) { return control(open.fileDescriptor, FS_IOC_SETFLAGS); }, EPERM},
        {"ioctl-fionread", [](const OpenDescriptors& open) { return control(open.pipe[0], FIONREAD); }, 0},
        // Before unshare: a process whose user is not mapped in its namespace may not make another.
        {"clone-new-user-namespace",
         [](const auto&) {
             return reaped(syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
         },
         EPERM},
        {"unshare", [](const auto&) { return unshare(CLONE_NEWUSER) == 0 ? 0 : errno; }, EPERM},
        // Its flags are out of the filter's reach: refused as missing, so the C library uses clone.
        {"clone3",
         [](const auto&) {
             clone_args arguments{};
             arguments.exit_signal = SIGCHLD;
             return reaped(syscall(SYS_clone3, &arguments, sizeof arguments));
         },
         ENOSYS},
        {"process-vm-readv", [](const auto&) { return readOwnMemory(); }, EPERM},
        // Instrumented builds keep ptrace for the leak check; the untraced parent then answers ESRCH.
        {"ptrace", [](const auto&) { return peekParent(); }, SANDBOX_HAS_SANITIZER ? ESRCH : EPERM},

        {"pipe-read-write", [](const OpenDescriptors& open) { return roundTrip(open.pipe[1], open.pipe[0]); },
         0},
        {"inherited-socket",
         [](const OpenDescriptors& open) { return roundTrip(open.socket[0], open.socket[1]); }, 0},
        {"start-a-thread", [](const auto&) { return startThread(); }, 0},
    };
    const auto child = hardening::runInChild(
        [&] {
            OpenDescriptors open;
            char file[] = "/tmp/vexla-filter-XXXXXX";
            open.fileDescriptor = mkstemp(file);
            open.file = file;
            if (pipe(open.pipe) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, open.socket) != 0 ||
                open.fileDescriptor < 0) {
                return std::string("no descriptors\n");
            }
            std::string failure;
            if (!widgetkit::installSystemCallFilter(&failure)) return "not installed: " + failure + "\n";
            std::ostringstream out;
            out << "installed\n";
            for (const auto& c : cases) out << c.name << " " << c.operation(open) << "\n";
            unlink(file);
            return out.str();
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(child.exitedWith(0)) << child.err;
    std::istringstream lines(child.out);
    std::string status;
    std::getline(lines, status);
    ASSERT_EQ(status, "installed");
    std::map<std::string, int> results;
    std::string name;
    int code = 0;
    while (lines >> name >> code) results[name] = code;
    for (const auto& c : cases) {
        ASSERT_TRUE(results.contains(c.name)) << c.name;
        EXPECT_EQ(results.at(c.name), c.expected)
            << c.name << ": got " << std::strerror(results.at(c.name)) << ", expected "
            << (c.expected == 0 ? "success" : std::strerror(c.expected));
    }
}

#if defined(__x86_64__)
// getpid through the i386 entry (its number there is 20), and through the x32 one (39 with the x32 bit).
long i386GetPid() {
    long result = 20;
    asm volatile("int $0x80" : "+a"(result) : : "r8", "r9", "r10", "r11", "memory", "cc");
    return result;
}
long x32GetPid() {
    return syscall(__X32_SYSCALL_BIT | 39);
}

TEST(SystemCallFilterTest, AnotherArchitecturesCallEndsTheProcess) {
    const struct {
        const char* why;
        long (*call)();
    } cases[] = {{"i386", i386GetPid}, {"x32", x32GetPid}};
    for (const auto& c : cases) {
        const auto run = [&](bool filtered) {
            return hardening::runInChild(
                [&] {
                    const rlimit noCore{0, 0};
                    setrlimit(RLIMIT_CORE, &noCore);
                    std::string failure;
                    if (filtered && !widgetkit::installSystemCallFilter(&failure)) {
                        return "not installed: " + failure;
                    }
                    return std::to_string(c.call() == getpid());
                },
                std::chrono::seconds(20));
        };
        const auto unfiltered = run(false);
        ASSERT_TRUE(unfiltered.exitedWith(0)) << c.why << ": the call itself is harmless";
        const auto filtered = run(true);
        EXPECT_EQ(filtered.signal, SIGSYS) << c.why << ": " << filtered.out << filtered.err;
        EXPECT_EQ(filtered.out, "") << c.why;
    }
}
#endif

// The program built into the executable is the one the table compiles to now.
TEST(SystemCallFilterTest, TheBuiltInProgramIsTheTablesCompiled) {
    std::string failure;
    const auto compiled = widgetkit::compiledSystemCallFilter(&failure);
    ASSERT_TRUE(compiled) << failure;
    ASSERT_EQ(compiled->size(), widgetkit_system_call_filter_length);
    for (std::size_t i = 0; i < compiled->size(); ++i) {
        const sock_filter& built = widgetkit_system_call_filter[i];
        const sock_filter& fresh = (*compiled)[i];
        EXPECT_TRUE(built.code == fresh.code && built.jt == fresh.jt && built.jf == fresh.jf &&
                    built.k == fresh.k)
            << "instruction " << i;
    }
}

}  // namespace
