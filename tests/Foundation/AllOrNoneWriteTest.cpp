#include "Foundation/AllOrNoneWrite.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/FileIO.h"
#include "Support/TemporaryFolder.h"  // tests/Foundation

namespace {

TEST(WriteAllOrNone, ReplacesEveryFile) {
    const TemporaryFolder folder;
    std::filesystem::create_directory(folder.path() / "other");
    ASSERT_TRUE(foundation::writeAtomically(folder.path() / "picture.png", "old picture"));
    const std::vector<foundation::FileContent> files = {
        {folder.path() / "picture.png", "new picture"},
        {folder.path() / "layout.json", "{}"},
        {folder.path() / "other" / "more", ""},
    };
    EXPECT_EQ(foundation::writeAllOrNone(files), std::nullopt);
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "picture.png"), "new picture");
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "layout.json"), "{}");
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "other" / "more"), "");
    // Nothing staged is left behind.
    EXPECT_EQ(folderEntries(folder.path()),
              (std::vector<std::string>{"layout.json", "other", "picture.png"}));
    EXPECT_EQ(folderEntries(folder.path() / "other"), std::vector<std::string>{"more"});
    EXPECT_EQ(foundation::writeAllOrNone({}), std::nullopt);
}

TEST(WriteAllOrNone, AFailureLeavesEveryTargetAsItWas) {
    const TemporaryFolder folder;
    std::filesystem::create_directory(folder.path() / "taken");
    ASSERT_TRUE(foundation::writeAtomically(folder.path() / "picture.png", "old picture"));
    struct Case {
        const char* name;
        std::filesystem::path second;
        std::errc error;
    };
    const Case cases[] = {
        {"a missing folder", folder.path() / "missing" / "layout.json", std::errc::no_such_file_or_directory},
        {"a folder at the target", folder.path() / "taken", std::errc::is_a_directory},
        {"a path naming a folder", folder.path() / "taken" / "", std::errc::is_a_directory},
        {"no path at all", "", std::errc::is_a_directory},
    };
    for (const Case& c : cases) {
        const std::vector<foundation::FileContent> files = {
            {folder.path() / "picture.png", "new picture"},
            {c.second, "{}"},
        };
        const std::optional<foundation::FileWriteFailure> failure = foundation::writeAllOrNone(files);
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->path, c.second) << c.name;
        EXPECT_EQ(failure->error, c.error) << c.name << ": " << failure->error.message();
        EXPECT_EQ(foundation::readWholeFile(folder.path() / "picture.png"), "old picture") << c.name;
        EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"picture.png", "taken"})) << c.name;
    }
}

}  // namespace
