#pragma once

#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>

namespace foundation {

// The capacity readings a volume can be asked for.
enum class URLResourceKey : std::uint8_t {
    volumeTotalCapacity,
    volumeAvailableCapacityForImportantUsage,
    volumeAvailableCapacity,
};

// The answer to one volume request: each reading that was asked for and could be worked out is
// present; any other is absent. Byte counts.
struct VolumeResourceValues {
    std::optional<std::int64_t> volumeTotalCapacity;
    std::optional<std::int64_t> volumeAvailableCapacityForImportantUsage;
    std::optional<std::int64_t> volumeAvailableCapacity;

    friend bool operator==(const VolumeResourceValues&, const VolumeResourceValues&) = default;
};

// Asks the volume holding `path` for the readings named by `keys`, all in one statvfs(3) call. The
// request fails as a whole (absent) when the volume cannot be queried; otherwise each reading may
// still be absent on its own (not asked for, or too large for 64 signed bits).
//
// What stands for what on Linux:
// - total capacity: f_blocks × f_frsize, the size of the file system's data area;
// - available capacity: f_bavail × f_frsize, the space an unprivileged process can still write.
//   Blocks reserved for the super-user (f_bfree − f_bavail) are left out: the widget's user cannot
//   fill them, so counting them would overstate what is free;
// - available for important usage: also f_bavail × f_frsize. The figure adds space the system could
//   reclaim on demand (purgeable caches) where such a thing exists; a Linux file system reports none,
//   so nothing is added.
// f_frsize is the unit of the block counts; when a file system leaves it 0, f_bsize is used.
std::optional<VolumeResourceValues> volumeResourceValues(const std::filesystem::path& path,
                                                         std::initializer_list<URLResourceKey> keys);

// The readings `keys` asks for, worked out from one statvfs result (the part of the request that
// does not touch the system).
VolumeResourceValues volumeResourceValues(const struct statvfs& statistics,
                                          std::initializer_list<URLResourceKey> keys);

}  // namespace foundation
