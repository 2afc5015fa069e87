#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace widgetkit::landlock {

// The Landlock ABI level whose access rights this code knows how to handle. A newer kernel is used at
// this level (it stays compatible); an older one at its own.
inline constexpr int kHighestKnownABI = 7;

// The Landlock ABI the running kernel offers, or absent when the kernel has no Landlock or it was
// disabled at boot.
std::optional<int> kernelABI();

// Filesystem access rights (LANDLOCK_ACCESS_FS_*), by ABI level.
std::uint64_t handledFilesystemAccess(int abi);  // every filesystem right the level knows
std::uint64_t handledNetworkAccess(int abi);     // TCP bind and connect from level 4
std::uint64_t handledScopes(int abi);            // abstract Unix sockets and signals from level 6
std::uint64_t readAccess();                      // read files, list folders
std::uint64_t readFileAccess();                  // read files, no listing
std::uint64_t fileOnlyAccess(int abi);           // the rights a rule on a non-folder may carry
// Make, write, replace and remove regular files in a folder (as an atomic write needs), and list it
// (flushing a folder opens it); reading the files is not granted.
std::uint64_t writableFolderAccess(int abi);
// Rewrite an existing file in place.
std::uint64_t writableFileAccess(int abi);

// A ruleset being built; it restricts nothing until restrictSelf(). Owns its descriptor.
class Ruleset {
  public:
    // A ruleset handling every right of `abi` (which must not exceed the kernel's). On failure, the
    // reason is in *failure.
    static std::optional<Ruleset> create(int abi, std::string* failure);

    Ruleset(Ruleset&& other) noexcept;
    Ruleset& operator=(Ruleset&& other) noexcept;
    Ruleset(const Ruleset&) = delete;
    Ruleset& operator=(const Ruleset&) = delete;
    ~Ruleset();

    int abi() const { return abi_; }

    // Allows `access` beneath the file or folder open at `pathDescriptor` (any descriptor, O_PATH
    // preferred). Rights a non-folder cannot carry are dropped. The descriptor stays the caller's.
    // False when the kernel refused the rule (the access then stays forbidden).
    bool allowBeneath(int pathDescriptor, std::uint64_t access);

    // Sets no_new_privs and confines the calling thread, and every thread and process it starts
    // afterwards, to this ruleset. Irreversible. Threads that already exist are not confined, so this
    // must run before any is started. On failure the reason is in *failure and nothing is confined.
    bool restrictSelf(std::string* failure);

  private:
    Ruleset(int descriptor, int abi) : descriptor_(descriptor), abi_(abi) {}

    int descriptor_;
    int abi_;
};

}  // namespace widgetkit::landlock
