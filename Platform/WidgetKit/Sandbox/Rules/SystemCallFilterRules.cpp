#include "WidgetKit/Sandbox/Rules/SystemCallFilterRules.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <linux/filter.h>
#include <linux/fs.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "Foundation/FileDescriptor.h"

#include "WidgetKit/Sandbox/SanitizerBuild.h"

namespace widgetkit {

namespace {

// Calls the extension never makes. Each fails with EPERM, as a call the kernel forbids does, so code
// that probes for a feature takes its fallback instead of dying.
constexpr const char* kRefusedCalls[] = {
    // Sockets of every family: no network, no local services (D-Bus, other users' sockets), no
    // netlink. The socket inherited from the host is already made and keeps working.
    "socket",
    "socketpair",
    // io_uring makes sockets, opens files and connects inside the kernel, where this filter never
    // sees the operations.
    "io_uring_setup",
    "io_uring_enter",
    "io_uring_register",
// Other processes' memory.
#if !SANDBOX_HAS_SANITIZER
    // Instrumented builds keep ptrace: LeakSanitizer stops the world with it at exit. Landlock still
    // refuses tracing any process outside the sandbox.
    "ptrace",
#endif
    "process_vm_readv",
    "process_vm_writev",
    // The mount table and the root: a changed view of the file system would sidestep the rules bound
    // to it.
    "mount",
    "umount2",
    "pivot_root",
    "chroot",
    "move_mount",
    "open_tree",
    "fsopen",
    "fsmount",
    "fspick",
    // Namespaces: a new user namespace hands out capabilities within it and, with them, much kernel
    // code unprivileged processes never reach; joining one leaves the host's view.
    "unshare",
    "setns",
    // The kernel's keyrings outlive the process and are shared with the user's other processes.
    "keyctl",
    "add_key",
    "request_key",
    // Large kernel interfaces with a long record of exploitable faults; userfaultfd lets code stall the
    // kernel mid-copy, the usual way of winning a race in it.
    "bpf",
    "perf_event_open",
    "userfaultfd",
    // Loading code into the kernel.
    "kexec_load",
    "kexec_file_load",
    "init_module",
    "finit_module",
    "delete_module",
    // Starting programs: the extension never does, and injected code would bring its tools this way.
    "execve",
    "execveat",
    // New processes: threads stay allowed (the text stack starts them; see the clone rules below),
    // but nothing may outlive the pass in a process of its own.
    "fork",
    "vfork",
    // Metadata of the user's files, which Landlock does not cover: modes, owners, times and extended
    // attributes (a 0644 private key, a 0777 home).
    "chmod",
    "fchmod",
    "fchmodat",
    "fchmodat2",
    "chown",
    "fchown",
    "lchown",
    "fchownat",
    "utime",
    "utimes",
    "futimesat",
    "utimensat",
    "setxattr",
    "lsetxattr",
    "fsetxattr",
    "removexattr",
    "lremovexattr",
    "fremovexattr",
};

// Calls newer than the libseccomp the filter is built with, by number: on x86-64 and AArch64 every
// call since 5.1 has one number on both.
struct NumberedCall {
    const char* name;
    int number;
};
#if defined(__x86_64__) || defined(__aarch64__)
constexpr NumberedCall kRefusedNewerCalls[] = {
    {"setxattrat", 463},
    {"removexattrat", 466},
    {"file_setattr", 469},  // inode flags and project ids, as FS_IOC_FSSETXATTR
};
#define SANDBOX_HAS_NEWER_CALL_NUMBERS 1
#endif

// ioctl requests refused on any descriptor. The kernel reads the request as 32 bits, so only those
// are compared: higher bits set by a caller cannot slip past.
constexpr std::uint64_t kRefusedIoctls[] = {
    // Typing into a terminal's input queue, and the console's selection and paste: the way back
    // into the user's shell.
    TIOCSTI,
    TIOCLINUX,
    // File attributes (append-only, no-dump, project ids), the ioctl form of the metadata above.
    FS_IOC_SETFLAGS,
    FS_IOC_FSSETXATTR,
};

// clone's flags that make new namespaces, refused as unshare is; so is a clone without CLONE_THREAD,
// a new process. clone3 passes its flags in memory a filter cannot read, so it answers ENOSYS and the
// C library falls back to clone.
constexpr std::uint64_t kNamespaceFlags[] = {CLONE_NEWNS,   CLONE_NEWCGROUP, CLONE_NEWUTS, CLONE_NEWIPC,
                                             CLONE_NEWUSER, CLONE_NEWPID,    CLONE_NEWNET};
// s390 passes the new stack first and the flags second; every other architecture the flags first.
#if defined(__s390__)
constexpr unsigned kCloneFlagsArgument = 1;
#else
constexpr unsigned kCloneFlagsArgument = 0;
#endif

using FilterContext = std::unique_ptr<void, void (*)(scmp_filter_ctx)>;

std::string describeError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

bool setAttribute(scmp_filter_ctx filter, scmp_filter_attr attribute, std::uint32_t value,
                  std::string* failure) {
    const int set = seccomp_attr_set(filter, attribute, value);
    if (set != 0 && failure != nullptr) *failure = describeError("seccomp_attr_set", -set);
    return set == 0;
}

// A rule for the named call, or false with the reason. A call this architecture does not have needs
// no rule (libseccomp skips it); a name libseccomp does not know is a fault in the table.
bool refuse(scmp_filter_ctx filter, const char* name, std::uint32_t action, std::string* failure,
            const scmp_arg_cmp* condition = nullptr) {
    const int number = seccomp_syscall_resolve_name(name);
    if (number == __NR_SCMP_ERROR) {
        if (failure != nullptr) *failure = std::string("seccomp: unknown system call ") + name;
        return false;
    }
    const int added = seccomp_rule_add_array(filter, action, number, condition != nullptr ? 1 : 0, condition);
    if (added != 0 && failure != nullptr) {
        *failure = describeError(std::string("seccomp_rule_add(") + name + ")", -added);
    }
    return added == 0;
}

}  // namespace

std::optional<std::vector<sock_filter>> compiledSystemCallFilter(std::string* failure) {
    // The filter answers the native architecture only (seccomp_init adds just that one). Any other
    // architecture's call ends the process: the extension never makes one, and a second table of
    // numbers for i386 or x32 would be one more thing to keep right.
    const FilterContext filter(seccomp_init(SCMP_ACT_ALLOW), seccomp_release);
    if (!filter) {
        if (failure != nullptr) *failure = "seccomp_init failed";
        return std::nullopt;
    }
    if (!setAttribute(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS, failure) ||
        // A binary tree of the refused calls instead of a list: fewer instructions for the kernel
        // to check (and to compile) on every call.
        !setAttribute(filter.get(), SCMP_FLTATR_CTL_OPTIMIZE, 2, failure)) {
        return std::nullopt;
    }
    for (const char* name : kRefusedCalls) {
        if (!refuse(filter.get(), name, SCMP_ACT_ERRNO(EPERM), failure)) return std::nullopt;
    }
    for (const std::uint64_t flag : kNamespaceFlags) {
        const scmp_arg_cmp withFlag{kCloneFlagsArgument, SCMP_CMP_MASKED_EQ, flag, flag};
        if (!refuse(filter.get(), "clone", SCMP_ACT_ERRNO(EPERM), failure, &withFlag)) return std::nullopt;
    }
#if !SANDBOX_HAS_SANITIZER
    // Instrumented builds keep it: LeakSanitizer's tracer at exit is such a clone.
    {
        const scmp_arg_cmp withoutThread{kCloneFlagsArgument, SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0};
        if (!refuse(filter.get(), "clone", SCMP_ACT_ERRNO(EPERM), failure, &withoutThread)) {
            return std::nullopt;
        }
    }
#endif
    if (!refuse(filter.get(), "clone3", SCMP_ACT_ERRNO(ENOSYS), failure)) return std::nullopt;
#ifdef SANDBOX_HAS_NEWER_CALL_NUMBERS
    for (const NumberedCall& call : kRefusedNewerCalls) {
        if (const int added = seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), call.number, 0);
            added != 0) {
            if (failure != nullptr) {
                *failure = describeError(std::string("seccomp_rule_add(") + call.name + ")", -added);
            }
            return std::nullopt;
        }
    }
#endif
    for (const std::uint64_t request : kRefusedIoctls) {
        const scmp_arg_cmp withRequest{1, SCMP_CMP_MASKED_EQ, 0xFFFF'FFFFU, request & 0xFFFF'FFFFU};
        if (!refuse(filter.get(), "ioctl", SCMP_ACT_ERRNO(EPERM), failure, &withRequest)) return std::nullopt;
    }
    // The program as the kernel takes it, through a file in memory.
    const foundation::FileDescriptor exported(::memfd_create("system-call-filter", MFD_CLOEXEC));
    if (!exported.valid()) {
        if (failure != nullptr) *failure = describeError("memfd_create", errno);
        return std::nullopt;
    }
    if (const int written = seccomp_export_bpf(filter.get(), exported.get()); written != 0) {
        if (failure != nullptr) *failure = describeError("seccomp_export_bpf", -written);
        return std::nullopt;
    }
    const off_t size = ::lseek(exported.get(), 0, SEEK_END);
    if (size <= 0 || size % static_cast<off_t>(sizeof(sock_filter)) != 0) {
        if (failure != nullptr) *failure = "seccomp_export_bpf wrote no program";
        return std::nullopt;
    }
    std::vector<sock_filter> program(static_cast<std::size_t>(size) / sizeof(sock_filter));
    if (::pread(exported.get(), program.data(), static_cast<std::size_t>(size), 0) != size) {
        if (failure != nullptr) *failure = describeError("pread", errno);
        return std::nullopt;
    }
    return program;
}

}  // namespace widgetkit
