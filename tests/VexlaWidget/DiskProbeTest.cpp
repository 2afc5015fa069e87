// The disk probe: the volume request of the base library, and the rules that turn its readings into
// the live figures.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "Foundation/VolumeResourceValues.h"
#include "VexlaWidget/VexlaWidget.h"

namespace vexla {
namespace {

using foundation::URLResourceKey;
using foundation::VolumeResourceValues;
using Reading = std::optional<std::int64_t>;

TEST(DiskProbe, SelectionRules) {
    struct Case {
        const char* what;
        std::optional<VolumeResourceValues> values;
        std::optional<DiskFigures> expected;
    };
    const Case cases[] = {
        {"all present, important usage positive: it wins over the plain figure",
         VolumeResourceValues{1000, 300, 900}, DiskFigures{1000, 300}},
        {"important usage absent, available positive", VolumeResourceValues{1000, std::nullopt, 900},
         DiskFigures{1000, 900}},
        {"important usage 0 is kept, not replaced by the plain figure", VolumeResourceValues{1000, 0, 900},
         std::nullopt},
        {"important usage negative is kept too", VolumeResourceValues{1000, -5, 900}, std::nullopt},
        {"both free figures absent", VolumeResourceValues{1000, std::nullopt, std::nullopt}, std::nullopt},
        {"total absent, free figures present", VolumeResourceValues{std::nullopt, 300, 900}, std::nullopt},
        {"total 0 with a positive free figure is passed through", VolumeResourceValues{0, 300, std::nullopt},
         DiskFigures{0, 300}},
        {"negative total is passed through", VolumeResourceValues{-1, std::nullopt, 5}, DiskFigures{-1, 5}},
        {"total smaller than free is passed through", VolumeResourceValues{10, 300, std::nullopt},
         DiskFigures{10, 300}},
        {"negative plain available figure", VolumeResourceValues{1000, std::nullopt, -1}, std::nullopt},
        {"plain available figure 0", VolumeResourceValues{1000, std::nullopt, 0}, std::nullopt},
        {"the request failed", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(diskFigures(c.values), c.expected) << c.what;
    }
}

struct statvfs volume(std::uint64_t blocks, std::uint64_t free, std::uint64_t available, unsigned long unit,
                      unsigned long blockSize = 4096) {
    struct statvfs statistics {};
    statistics.f_blocks = blocks;
    statistics.f_bfree = free;
    statistics.f_bavail = available;
    statistics.f_frsize = unit;
    statistics.f_bsize = blockSize;
    return statistics;
}

constexpr std::initializer_list<URLResourceKey> kAllKeys{
    URLResourceKey::volumeTotalCapacity, URLResourceKey::volumeAvailableCapacityForImportantUsage,
    URLResourceKey::volumeAvailableCapacity};

TEST(VolumeResourceValues, ReadingsFromTheFileSystemFigures) {
    struct Case {
        const char* what;
        struct statvfs statistics;
        VolumeResourceValues expected;
    };
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    const Case cases[] = {
        {"blocks times the fragment size; root's reserve is not available", volume(1000, 300, 200, 4096),
         VolumeResourceValues{4'096'000, 819'200, 819'200}},
        {"a zero fragment size falls back to the block size", volume(10, 5, 5, 0, 512),
         VolumeResourceValues{5120, 2560, 2560}},
        {"a product beyond 64 signed bits is absent", volume(huge / 2, 1, 1, 4096),
         VolumeResourceValues{std::nullopt, 4096, 4096}},
        {"a count beyond 64 signed bits is absent", volume(huge, huge, 3, 1),
         VolumeResourceValues{std::nullopt, 3, 3}},
        {"exactly the largest value fits", volume(static_cast<std::uint64_t>(INT64_MAX), 0, 0, 1),
         VolumeResourceValues{INT64_MAX, 0, 0}},
        {"an empty volume", volume(0, 0, 0, 4096), VolumeResourceValues{0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foundation::volumeResourceValues(c.statistics, kAllKeys), c.expected) << c.what;
    }
}

TEST(VolumeResourceValues, OnlyTheKeysAskedForAreAnswered) {
    const struct statvfs statistics = volume(1000, 300, 200, 4096);
    EXPECT_EQ(foundation::volumeResourceValues(statistics, {URLResourceKey::volumeAvailableCapacity}),
              (VolumeResourceValues{std::nullopt, std::nullopt, 819'200}));
    EXPECT_EQ(foundation::volumeResourceValues(statistics, {}), VolumeResourceValues{});
    // Order and repetition carry no meaning.
    EXPECT_EQ(foundation::volumeResourceValues(
                  statistics, {URLResourceKey::volumeAvailableCapacity, URLResourceKey::volumeTotalCapacity,
                               URLResourceKey::volumeAvailableCapacity}),
              (VolumeResourceValues{4'096'000, std::nullopt, 819'200}));
}

TEST(VolumeResourceValues, TheRootVolumeAnswersAndAMissingPathFails) {
    const std::optional<VolumeResourceValues> root = foundation::volumeResourceValues("/", kAllKeys);
    ASSERT_TRUE(root.has_value());
    ASSERT_TRUE(root->volumeTotalCapacity.has_value());
    EXPECT_GT(*root->volumeTotalCapacity, 0);
    ASSERT_TRUE(root->volumeAvailableCapacity.has_value());
    EXPECT_LE(*root->volumeAvailableCapacity, *root->volumeTotalCapacity);
    EXPECT_EQ(root->volumeAvailableCapacityForImportantUsage, root->volumeAvailableCapacity);

    EXPECT_EQ(foundation::volumeResourceValues("/no/such/folder/anywhere", kAllKeys), std::nullopt);
    EXPECT_EQ(diskFigures(foundation::volumeResourceValues("/no/such/folder/anywhere", kAllKeys)),
              std::nullopt);
}

}  // namespace
}  // namespace vexla
