#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgetkit {

inline constexpr std::string_view kAppSandboxEntitlement = "com.apple.security.app-sandbox";
inline constexpr std::string_view kHomeRelativeReadOnlyEntitlement =
    "com.apple.security.temporary-exception.files.home-relative-path.read-only";

// The sandbox entitlements an extension carries: whether it runs sandboxed, and the folders under the
// user's real home it may read nevertheless. Other entitlements are not read.
struct SandboxEntitlements {
    bool appSandbox = false;
    // As written: relative to the home folder, with a leading separator ("/Library/...").
    std::vector<std::string> homeRelativeReadOnlyPaths;

    // From an XML property list whose root is a dictionary. A known key holding a value of the wrong
    // type makes the whole document unusable (absent), as does any malformed document.
    static std::optional<SandboxEntitlements> fromPropertyList(std::string_view xml);

    friend bool operator==(const SandboxEntitlements&, const SandboxEntitlements&) = default;
};

// A home-relative entitlement path as a relative path below the home folder: the leading separator
// dropped, "." parts removed. Absent when it would leave the home folder ("..") or is not absolute.
std::optional<std::filesystem::path> homeRelativeSubpath(std::string_view entitlementPath);

// The read-only exceptions the sandbox honours, as paths below the home folder: those that stay
// inside it and do not open all of it (the home is what the sandbox is for). The rest are dropped.
std::vector<std::filesystem::path> honouredHomeExceptions(const SandboxEntitlements& entitlements);

}  // namespace widgetkit
