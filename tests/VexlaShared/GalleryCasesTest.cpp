// The host's gallery against the widget it shows: every case is a record the widget reads, and the
// cases meet every grade on both sides of each threshold the grade has, wherever it moves to.
#include "WidgetKit/Host/Gallery/GalleryCases.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Support/SnapshotTestSupport.h"
#include "VexlaShared/HealthGrade.h"

namespace {

// The cases the widget ships, as the gallery reads them.
std::vector<widgetkit::GalleryCase> galleryCases() {
    std::ifstream in(VEXLA_SOURCE_DIR "/VexlaWidget/VexlaWidget.gallery.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto cases = widgetkit::galleryCasesFrom(text);
    EXPECT_TRUE(std::holds_alternative<std::vector<widgetkit::GalleryCase>>(cases));
    auto* list = std::get_if<std::vector<widgetkit::GalleryCase>>(&cases);
    return list != nullptr ? *list : std::vector<widgetkit::GalleryCase>{};
}

using vexla::HealthGrade;
using vexla::WidgetSnapshot;

std::vector<WidgetSnapshot> records() {
    std::vector<WidgetSnapshot> snapshots;
    for (const widgetkit::GalleryCase& galleryCase : galleryCases()) {
        if (!galleryCase.record) continue;
        const std::optional<WidgetSnapshot> snapshot = snapshot_test::decode(*galleryCase.record);
        EXPECT_TRUE(snapshot) << galleryCase.id << ": " << *galleryCase.record;
        if (snapshot) snapshots.push_back(*snapshot);
    }
    return snapshots;
}

TEST(GalleryCases, AreRecordsTheWidgetReadsUnderIdsFitForFileNames) {
    std::set<std::string> ids;
    int withoutRecord = 0;
    for (const widgetkit::GalleryCase& galleryCase : galleryCases()) {
        EXPECT_TRUE(ids.insert(galleryCase.id).second) << galleryCase.id;
        EXPECT_FALSE(galleryCase.id.empty());
        EXPECT_EQ(galleryCase.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
                  std::string::npos)
            << galleryCase.id;
        EXPECT_FALSE(galleryCase.caption.empty()) << galleryCase.id;
        if (!galleryCase.record) ++withoutRecord;
    }
    EXPECT_EQ(withoutRecord, 1);  // the empty state
    EXPECT_EQ(records().size() + 1, galleryCases().size());
}

TEST(GalleryCases, MeetEveryGradeOnBothSidesOfEachThreshold) {
    std::set<std::int64_t> scores;
    std::set<HealthGrade::Case> grades;
    for (const WidgetSnapshot& snapshot : records()) {
        scores.insert(snapshot.healthScore);
        grades.insert(snapshot.grade().value());
    }
    EXPECT_EQ(grades.size(), 4U);
    for (std::int64_t score = -200; score <= 300; ++score) {
        if (HealthGrade(score) == HealthGrade(score - 1)) continue;
        EXPECT_TRUE(scores.contains(score)) << "no case at " << score << ", where a grade begins";
        EXPECT_TRUE(scores.contains(score - 1)) << "no case at " << score - 1 << ", where a grade ends";
    }
    EXPECT_TRUE(scores.contains(0) && scores.contains(100)) << "the ends of the scale";
}

TEST(GalleryCases, ShowJunkInEveryStateAndByteCountsAtTheirExtremes) {
    bool junkAbsent = false;
    bool junkZero = false;
    bool junkPositive = false;
    bool zeroDisk = false;
    bool fullDisk = false;
    bool largest = false;
    bool negative = false;
    bool freeAboveTotal = false;
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    for (const WidgetSnapshot& snapshot : records()) {
        junkAbsent |= !snapshot.safeJunk;
        junkZero |= snapshot.safeJunk == 0;
        junkPositive |= snapshot.safeJunk > 0;
        zeroDisk |= snapshot.diskTotal == 0;
        fullDisk |= snapshot.diskTotal > 0 && snapshot.diskFree == 0;
        largest |=
            snapshot.diskTotal == kLargest && snapshot.diskFree == kLargest && snapshot.safeJunk == kLargest;
        negative |=
            snapshot.diskTotal < 0 && snapshot.diskFree < 0 && snapshot.safeJunk && *snapshot.safeJunk < 0;
        freeAboveTotal |= snapshot.diskTotal > 0 && snapshot.diskFree > snapshot.diskTotal;
    }
    EXPECT_TRUE(junkAbsent && junkZero && junkPositive);
    EXPECT_TRUE(zeroDisk && fullDisk && largest && negative && freeAboveTotal);
}

}  // namespace
