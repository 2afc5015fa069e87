#include "Foundation/StagedFile.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TemporaryFolder.h"  // tests/Foundation

namespace {

TEST(StagedFile, InPlaceOnlyOnceCommitted) {
    const TemporaryFolder folder;
    const auto target = folder.path() / "widget.json";
    ASSERT_TRUE(foundation::writeAtomically(target, "old"));
    std::error_code error;
    {
        std::optional<foundation::StagedFile> staged =
            foundation::StagedFile::stage(target, "dropped", error);
        ASSERT_TRUE(staged) << error.message();
        EXPECT_EQ(staged->target(), target);
        EXPECT_EQ(staged->folder().path(), folder.path());
        EXPECT_EQ(foundation::readWholeFile(target), "old");
        const foundation::StagedFile moved(std::move(*staged));
    }
    EXPECT_EQ(foundation::readWholeFile(target), "old");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"widget.json"});

    std::optional<foundation::StagedFile> staged = foundation::StagedFile::stage(target, "new", error);
    ASSERT_TRUE(staged);
    EXPECT_FALSE(staged->commit());
    EXPECT_EQ(foundation::readWholeFile(target), "new");
    staged.reset();  // a committed file is not removed again
    EXPECT_EQ(foundation::readWholeFile(target), "new");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"widget.json"});
}

TEST(StagedFile, ACommitThatFailsRemovesWhatWasStaged) {
    const TemporaryFolder folder;
    const auto target = folder.path() / "layout.json";
    std::error_code error;
    std::optional<foundation::StagedFile> staged = foundation::StagedFile::stage(target, "{}", error);
    ASSERT_TRUE(staged);
    // A folder takes the target's place between staging and renaming.
    std::filesystem::create_directory(target);
    std::filesystem::create_directory(target / "inside");
    EXPECT_EQ(staged->commit(), std::errc::is_a_directory);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"layout.json"});
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
}

}  // namespace
