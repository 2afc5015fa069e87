#include "Foundation/UserDatabase.h"

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace foundation {
namespace {

constexpr std::size_t kFallbackBufferSize = 1024;
// Entries come from local files or a directory service; none sensible needs more than this.
constexpr std::size_t kMaximumBufferSize = std::size_t{1024} * 1024;

}  // namespace

std::optional<std::string> homeDirectoryOfUser(uid_t uid) {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : kFallbackBufferSize;
    std::vector<char> buffer;
    while (true) {
        buffer.resize(size);
        passwd entry{};
        passwd* result = nullptr;
        const int status = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
        if (status == ERANGE && size < kMaximumBufferSize) {
            size *= 2;
            continue;
        }
        if (status == EINTR) continue;
        if (status != 0 || result == nullptr) return std::nullopt;
        if (entry.pw_dir == nullptr || entry.pw_dir[0] == '\0') return std::nullopt;
        return std::string(entry.pw_dir);
    }
}

std::filesystem::path homeDirectory() {
    // getenv only reads; nothing in this program sets the environment after start-up.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::filesystem::path(home);
    return std::filesystem::path("/");
}

std::filesystem::path realHomeDirectory() {
    if (std::optional<std::string> home = homeDirectoryOfUser(::getuid())) {
        return std::filesystem::path(std::move(*home));
    }
    return homeDirectory();
}

}  // namespace foundation
