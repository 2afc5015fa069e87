/*
 * Builds a kernel Landlock ruleset through raw system calls and puts the process under it. The
 * level from kernelABI(), capped by the caller at what this code knows, decides which rights are
 * handled, and a handled right is denied unless a rule grants it. A Ruleset is created for that
 * level, takes rules through allowBeneath(), and takes effect in restrictSelf(), so rules must be
 * added before that call. The access helpers are masked by the same level, which keeps rules
 * within the rights the ruleset handles.
 */
#include "WidgetKit/Sandbox/Landlock.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The system headers may predate the kernel; the values below are the kernel's stable ABI.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
// Network rights and scopes count their bits from zero again, so this equals
// LANDLOCK_ACCESS_FS_EXECUTE; a mask has meaning only in its own field.
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#endif
#ifndef LANDLOCK_ACCESS_NET_CONNECT_TCP
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)
#endif
#ifndef LANDLOCK_SCOPE_SIGNAL
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif

namespace widgetkit::landlock {

namespace {

// struct landlock_ruleset_attr as of ABI 6. The kernel reads only as many bytes as it is told, so an
// older kernel is handed the prefix it knows.
struct RulesetAttributes {
    // Field order and width are the kernel's layout, and the prefix sizes are computed from them.
    std::uint64_t handledAccessFilesystem;
    std::uint64_t handledAccessNetwork;
    std::uint64_t scoped;
};

// Level 7 gives 24 bytes, level 4 gives 16 and level 3 gives 8.
std::size_t rulesetAttributesSize(int abi) {
    if (abi >= 6) return sizeof(RulesetAttributes);
    if (abi >= 4) return offsetof(RulesetAttributes, scoped);
    return offsetof(RulesetAttributes, handledAccessNetwork);
}

std::string describeError(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

std::optional<int> kernelABI() {
    // With the version flag the call creates no ruleset and returns the level; an error returns -1
    // and so counts as absent.
    const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return std::nullopt;
    return static_cast<int>(abi);
}

std::uint64_t handledFilesystemAccess(int abi) {
    std::uint64_t access =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
        LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
        LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
        LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
        LANDLOCK_ACCESS_FS_MAKE_SYM;
    // The kernel rejects a ruleset naming a right it doesn't know, so each joins at its own level:
    // level 3 adds REFER and TRUNCATE but not IOCTL_DEV.
    if (abi >= 2) access |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) access |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5) access |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    return access;
}

std::uint64_t handledNetworkAccess(int abi) {
    return abi >= 4 ? (LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP) : 0;
}

std::uint64_t handledScopes(int abi) {
    return abi >= 6 ? (LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL) : 0;
}

// EXECUTE is left out, so files under such a rule can be read but not started as programs.
std::uint64_t readAccess() {
    return LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
}

std::uint64_t readFileAccess() {
    return LANDLOCK_ACCESS_FS_READ_FILE;
}

std::uint64_t fileOnlyAccess(int abi) {
    return (LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
            LANDLOCK_ACCESS_FS_TRUNCATE | LANDLOCK_ACCESS_FS_IOCTL_DEV) &
           handledFilesystemAccess(abi);
}

// Without REFER, a rename works within one folder but not from another; without MAKE_DIR, no
// subfolders can be made.
std::uint64_t writableFolderAccess(int abi) {
    return (LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_MAKE_REG |
            LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE) &
           handledFilesystemAccess(abi);
}

// Below level 3 the mask leaves only WRITE_FILE, as truncation is not yet a handled right.
std::uint64_t writableFileAccess(int abi) {
    return (LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE) & handledFilesystemAccess(abi);
}

std::optional<Ruleset> Ruleset::create(int abi, std::string* failure) {
    // No rule here grants network access or lifts a scope, so from level 4 TCP bind and connect
    // are denied outright.
    const RulesetAttributes attributes{handledFilesystemAccess(abi), handledNetworkAccess(abi),
                                       handledScopes(abi)};
    const long descriptor = syscall(SYS_landlock_create_ruleset, &attributes, rulesetAttributesSize(abi), 0U);
    if (descriptor < 0) {
        if (failure != nullptr) *failure = describeError("landlock_create_ruleset", errno);
        return std::nullopt;
    }
    return Ruleset(static_cast<int>(descriptor), abi);
}

// The source is left with -1, which the destructor skips, so the descriptor is closed only once.
Ruleset::Ruleset(Ruleset&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), abi_(other.abi_) {}

Ruleset& Ruleset::operator=(Ruleset&& other) noexcept {
    // Assigning to itself would otherwise close the descriptor and keep its stale number.
    if (this != &other) {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        abi_ = other.abi_;
    }
    return *this;
}

// Closing the descriptor does not lift a restriction already in force.
Ruleset::~Ruleset() {
    if (descriptor_ >= 0) close(descriptor_);
}

bool Ruleset::allowBeneath(int pathDescriptor, std::uint64_t access) {
    struct stat status {};
    if (fstat(pathDescriptor, &status) != 0) return false;
    std::uint64_t allowed = access & handledFilesystemAccess(abi_);
    // The kernel refuses a whole rule if a non-folder gets a folder right; readAccess() on a
    // regular file is cut to READ_FILE.
    if (!S_ISDIR(status.st_mode)) allowed &= fileOnlyAccess(abi_);
    // The kernel also refuses an empty rule, for example when only READ_DIR was asked for on a
    // file.
    if (allowed == 0) return false;
    const landlock_path_beneath_attr rule{allowed, pathDescriptor};
    return syscall(SYS_landlock_add_rule, descriptor_, LANDLOCK_RULE_PATH_BENEATH, &rule, 0U) == 0;
}

bool Ruleset::restrictSelf(std::string* failure) {
    // Without no_new_privs an unprivileged process may not restrict itself; it also keeps a set-user-id
    // program started later from escaping the domain.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) != 0) {
        if (failure != nullptr) *failure = describeError("prctl(PR_SET_NO_NEW_PRIVS)", errno);
        return false;
    }
    // no_new_privs cannot be cleared again, so it stays set even when this step fails.
    if (syscall(SYS_landlock_restrict_self, descriptor_, 0U) != 0) {
        if (failure != nullptr) *failure = describeError("landlock_restrict_self", errno);
        return false;
    }
    return true;
}

}  // namespace widgetkit::landlock
