#include "UI/RenderOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace ui {

ByteSink fileDescriptorSink(int fd) {
    return [fd](std::span<const unsigned char> bytes) {
        if (fd < 0) return false;
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return true;
    };
}

bool writeFileAtomically(const std::filesystem::path& path,
                         const std::function<bool(const ByteSink&)>& produce) {
    if (path.empty() || !path.has_filename()) return false;
    std::string pattern = path.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file private to the owner; renders are meant to be shared.
    ::fchmod(fd, 0644);

    bool ok = produce(fileDescriptorSink(fd));
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(name.data(), path.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    return ok;
}

}  // namespace ui
