// The snapshot library as the main application links it: alone, without the views or any drawing
// library. This program links VexlaSnapshot and nothing of ui but its colour type, so a drawing
// call creeping into the record, its storage or the grade fails to link here.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "VexlaShared/WidgetSnapshot.h"

namespace vexla {
namespace {

namespace fs = std::filesystem;

TEST(SnapshotLibraryTest, SavesAndLoadsWithoutADrawingLibrary) {
    char folder[] = "/tmp/vexla-snapshot-library-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path home(folder);
    const WidgetSnapshot saved(foundation::Date::fromSecondsAndNanoseconds(1714555800, 0), 92, 1,
                               4'200'000'000, 494'000'000'000, 128'000'000'000, std::nullopt);
    saved.save(home);
    const std::optional<WidgetSnapshot> loaded = WidgetSnapshot::load(home);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(saved.hasSameContent(loaded));
    EXPECT_EQ(loaded->date, saved.date);
    EXPECT_EQ(loaded->grade().color(), saved.grade().color());

    // Nor is one loaded through a library the snapshot's dependencies bring along.
    for (const char* symbol : {"cairo_create", "pango_layout_new", "png_create_write_struct"}) {
        EXPECT_EQ(dlsym(RTLD_DEFAULT, symbol), nullptr) << symbol;
    }
}

}  // namespace
}  // namespace vexla
