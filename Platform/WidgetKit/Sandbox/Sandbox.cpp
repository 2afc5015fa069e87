#include "WidgetKit/Sandbox/Sandbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Foundation/FileDescriptor.h"
#include "Foundation/Unreachable.h"
#include "WidgetKit/Sandbox/Landlock.h"
#include "WidgetKit/Sandbox/SanitizerBuild.h"

namespace widgetkit {

namespace {

// Opens the rule's target for attaching a rule (O_PATH: nothing is opened for I/O). A missing target
// gives an invalid descriptor, and the rule is skipped; so does a relative base, which would depend on
// the working folder.
foundation::FileDescriptor openRuleTarget(const SandboxRule& rule) {
    if (!rule.base.is_absolute()) return foundation::FileDescriptor();
    foundation::FileDescriptor base = foundation::FileDescriptor::open(rule.base.c_str(), O_PATH | O_CLOEXEC);
    if (!base.valid() || rule.beneath.empty()) return base;
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // Without openat2 (older than any kernel with Landlock) the rule is skipped: never follow blindly.
    const long target = syscall(SYS_openat2, base.get(), rule.beneath.c_str(), &how, sizeof how);
    return foundation::FileDescriptor(target < 0 ? -1 : static_cast<int>(target));
}

std::uint64_t accessFor(SandboxAccess access, int abi) {
    switch (access) {
        case SandboxAccess::read:
            return landlock::readAccess();
        case SandboxAccess::readFiles:
            return landlock::readFileAccess();
        case SandboxAccess::writeFolder:
            return landlock::writableFolderAccess(abi);
        case SandboxAccess::writeFile:
            return landlock::writableFileAccess(abi);
    }
    foundation::unreachable("a sandbox access without its Landlock rights");
}

// The file named by "suppressions=" in LSAN_OPTIONS (options are separated by ':' or spaces).
[[maybe_unused]] std::optional<std::filesystem::path> leakSuppressionsFile() {
    const char* options = std::getenv("LSAN_OPTIONS");
    if (options == nullptr) return std::nullopt;
    const std::string_view text(options);
    constexpr std::string_view key = "suppressions=";
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of(": ", start), text.size());
        const auto option = text.substr(start, end - start);
        if (option.starts_with(key) && option.size() > key.size()) {
            return std::filesystem::path(option.substr(key.size()));
        }
        start = end + 1;
    }
    return std::nullopt;
}

SandboxRule readable(std::filesystem::path path) {
    return SandboxRule{SandboxAccess::read, std::move(path), {}};
}

SandboxRule readableBeneath(const std::filesystem::path& home, std::filesystem::path subpath) {
    return SandboxRule{SandboxAccess::read, home, std::move(subpath)};
}

}  // namespace

std::string SandboxStatus::description() const {
    if (!landlockABI) return systemCallFilter ? "seccomp" : "none";
    const std::string landlock = "landlock-abi-" + std::to_string(*landlockABI);
    return systemCallFilter ? landlock + "+seccomp" : landlock;
}

std::vector<SandboxRule> runtimeRules(const std::filesystem::path& realHome,
                                      const std::filesystem::path& executableFolder,
                                      const std::optional<std::filesystem::path>& moduleFolder) {
    std::vector<SandboxRule> rules{
        // Shared libraries and what is loaded from them after start-up: gconv modules, NSS
        // modules, locale archives (/usr/lib/locale). /lib and /lib64 are links into /usr on a
        // merged-/usr system and get the same rule; the dynamic loader's cache finds NSS modules.
        readable("/usr/lib"),
        readable("/usr/lib64"),
        readable("/lib"),
        readable("/lib64"),
        readable("/etc/ld.so.cache"),
        // Fontconfig: its configuration (conf.d links point into /usr/share/fontconfig), the font
        // folders and the caches, the user's among them; all read-only, so fontconfig cannot
        // refresh a stale cache and scans the fonts instead.
        readable("/etc/fonts"),
        readable("/usr/share/fontconfig"),
        readable("/usr/share/fonts"),
        readable("/usr/local/share/fonts"),
        readable("/var/cache/fontconfig"),
        readableBeneath(realHome, ".cache/fontconfig"),
        readableBeneath(realHome, ".config/fontconfig"),
        readableBeneath(realHome, ".local/share/fonts"),
        readableBeneath(realHome, ".fonts"),
        // Message catalogues: the libraries', and the bundle's own (beside the executable in a build
        // tree, under the prefix's share/locale when installed).
        readable("/usr/share/locale"),
        readable("/usr/local/share/locale"),
        // The user database, for the real home folder, looked up afresh on every request. The
        // rule is on /etc, not on /etc/passwd and /etc/nsswitch.conf: a rule binds the file's inode,
        // and the user tools replace these files by renaming a new copy over them, after which a
        // rule on the old file would leave the lookup refused for the rest of the process. Files
        // only: /etc cannot be listed, and the files' own permissions still apply.
        SandboxRule{SandboxAccess::readFiles, "/etc", {}},
    };
#if SANDBOX_HAS_SANITIZER
    // Instrumented builds only: the leak check at exit lists the process's threads in its own /proc
    // entries and only then reads the suppressions file LSAN_OPTIONS names.
    rules.push_back(readable("/proc/self"));
    if (const auto suppressions = leakSuppressionsFile()) rules.push_back(readable(*suppressions));
#endif
    if (executableFolder.is_absolute()) {
        rules.push_back(readable(executableFolder / "locale"));
        rules.push_back(readable(executableFolder.parent_path() / "share" / "locale"));
        // The program's modules, loaded when a request first needs them (drawing does).
        if (!moduleFolder) rules.push_back(readable(executableFolder.parent_path() / "lib"));
    }
    if (moduleFolder) rules.push_back(readable(*moduleFolder));
    return rules;
}

SandboxPolicy sandboxPolicy(const SandboxEntitlements& entitlements, const std::filesystem::path& realHome,
                            const std::filesystem::path& executableFolder, const SandboxOutput& output,
                            const std::optional<std::filesystem::path>& moduleFolder) {
    SandboxPolicy policy{runtimeRules(realHome, executableFolder, moduleFolder)};
    for (std::filesystem::path& subpath : honouredHomeExceptions(entitlements)) {
        policy.rules.push_back(readableBeneath(realHome, std::move(subpath)));
    }
    for (const auto& folder : output.folders) {
        policy.rules.push_back({SandboxAccess::writeFolder, folder, {}});
    }
    for (const auto& file : output.files) policy.rules.push_back({SandboxAccess::writeFile, file, {}});
    return policy;
}

SandboxOutcome confine(const SandboxPolicy& policy) {
    const auto kernelABI = landlock::kernelABI();
    if (!kernelABI) return {SandboxStatus{}, "sandbox not in force: this kernel offers no Landlock"};
    const int abi = std::min(*kernelABI, landlock::kHighestKnownABI);
    std::string failure;
    auto ruleset = landlock::Ruleset::create(abi, &failure);
    if (!ruleset) return {SandboxStatus{}, "sandbox not in force: " + failure};
    for (const auto& rule : policy.rules) {
        const foundation::FileDescriptor target = openRuleTarget(rule);
        // A rule the kernel refuses only leaves that access forbidden: the safe direction.
        if (target.valid()) ruleset->allowBeneath(target.get(), accessFor(rule.access, abi));
    }
    if (!ruleset->restrictSelf(&failure)) return {SandboxStatus{}, "sandbox not in force: " + failure};
    return {SandboxStatus{abi}, std::nullopt};
}

}  // namespace widgetkit
