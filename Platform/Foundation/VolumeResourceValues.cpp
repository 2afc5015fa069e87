#include "Foundation/VolumeResourceValues.h"

#include <algorithm>
#include <cerrno>

namespace foundation {

namespace {

// blocks × unit as a signed 64-bit byte count, absent when the product does not fit.
std::optional<std::int64_t> byteCount(std::uint64_t blocks, std::uint64_t unit) {
    std::int64_t bytes = 0;
    if (blocks > static_cast<std::uint64_t>(INT64_MAX) || unit > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    if (__builtin_mul_overflow(static_cast<std::int64_t>(blocks), static_cast<std::int64_t>(unit), &bytes)) {
        return std::nullopt;
    }
    return bytes;
}

bool asks(std::initializer_list<URLResourceKey> keys, URLResourceKey key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

VolumeResourceValues volumeResourceValues(const struct statvfs& statistics,
                                          std::initializer_list<URLResourceKey> keys) {
    const std::uint64_t unit = statistics.f_frsize != 0 ? statistics.f_frsize : statistics.f_bsize;
    const std::optional<std::int64_t> available = byteCount(statistics.f_bavail, unit);
    VolumeResourceValues values;
    if (asks(keys, URLResourceKey::volumeTotalCapacity)) {
        values.volumeTotalCapacity = byteCount(statistics.f_blocks, unit);
    }
    if (asks(keys, URLResourceKey::volumeAvailableCapacityForImportantUsage)) {
        values.volumeAvailableCapacityForImportantUsage = available;
    }
    if (asks(keys, URLResourceKey::volumeAvailableCapacity)) {
        values.volumeAvailableCapacity = available;
    }
    return values;
}

std::optional<VolumeResourceValues> volumeResourceValues(const std::filesystem::path& path,
                                                         std::initializer_list<URLResourceKey> keys) {
    struct statvfs statistics {};
    int status = 0;
    do {
        status = ::statvfs(path.c_str(), &statistics);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        return std::nullopt;
    }
    return volumeResourceValues(statistics, keys);
}

}  // namespace foundation
