// The folder opener: where each path leads when every link is followed by the walk, not the kernel,
// and which links the protected-links rule keeps it from. Links owned by other users need root to
// make (lchown), so the table is skipped otherwise.
#include "Foundation/OpenedFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/ProtectedLinks.h"
#include "Foundation/StagedFile.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// Both ids differ from each other and from root, under which the link cases run, so a link owned
// by kStranger belongs neither to the user following it nor to the owner of the shared folder.
// chown takes bare numbers; no account needs these ids.
constexpr uid_t kStranger = 54321;
constexpr uid_t kSharedFolderOwner = 54322;

// Compares device and inode, which identify a folder whatever path led to it; stat follows links,
// so the expected path may itself run through one. If either call fails, as when the expected
// folder does not exist, the answer is false.
bool sameFolder(int descriptor, const fs::path& expected) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(expected.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// lchown changes the link itself; chown would follow it, altering the target's owner and failing
// on a dangling link. The target is stored as written and need not exist. ASSERT_EQ returns from
// this helper only, so the calling test records the failure and goes on.
void link(const fs::path& at, const fs::path& to, uid_t owner) {
    fs::create_symlink(to, at);
    ASSERT_EQ(lchown(at.c_str(), owner, owner), 0);
}

TEST(OpenedFolder, ReachesTheFolderOrSaysWhyNot) {
    if (geteuid() != 0) GTEST_SKIP() << "making links owned by other users needs root";
    const TemporaryFolder folder("opened-folder");
    const fs::path root = folder.path();
    fs::create_directories(root / "real" / "inner");
    // shared: sticky and world-writable, owned by someone else.
    fs::create_directory(root / "shared");
    // Set by chmod because the mode given at creation is cut by the umask, which usually drops
    // write access for others.
    ASSERT_EQ(chmod((root / "shared").c_str(), 01777), 0);
    ASSERT_EQ(chown((root / "shared").c_str(), kSharedFolderOwner, kSharedFolderOwner), 0);
    link(root / "shared" / "mine", root / "real", geteuid());
    // A relative target counts from the folder holding the link, not from the working folder:
    // shared/../real is root/real.
    link(root / "shared" / "owners", "../real", kSharedFolderOwner);
    link(root / "shared" / "stranger", root / "real", kStranger);
    link(root / "shared" / "dangling", root / "gone", geteuid());
    // This link belongs to the user, so a refusal has to come from checking the second link it
    // leads to.
    link(root / "real" / "via", root / "shared" / "stranger", geteuid());
    link(root / "loop-a", root / "loop-b", geteuid());
    link(root / "loop-b", root / "loop-a", geteuid());
    { std::ofstream(root / "file") << "not a folder"; }

    struct Case {
        const char* name;
        fs::path path;
        foundation::MissingFolders missing;
        std::optional<fs::path> reached;  // the folder opened, else:
        std::error_code error;
        fs::path refusedLink;
    };
    using foundation::MissingFolders;
    const auto forbidden = make_error_code(foundation::ProtectedLinkError::forbidden);
    const auto errc = [](std::errc e) { return std::make_error_code(e); };
    // The order matters: "missing" must run before "made", which creates new/deeper and leaves it
    // there. A ".." is taken from the folder actually reached: shared/mine leads to real, whose
    // parent is root, so shared/mine/../real/inner ends in real/inner, while striking out
    // "mine/.." in the text would give shared/real/inner, which does not exist.
    const Case cases[] = {
        {"plain", root / "real" / "inner", MissingFolders::fail, root / "real" / "inner", {}, {}},
        {"trailing separator", root / "real" / "", MissingFolders::fail, root / "real", {}, {}},
        {"the user's link in a shared folder",
         root / "shared" / "mine" / "inner",
         MissingFolders::fail,
         root / "real" / "inner",
         {},
         {}},
        {"the folder owner's relative link",
         root / "shared" / "owners",
         MissingFolders::fail,
         root / "real",
         {},
         {}},
        {"a stranger's link in a shared folder", root / "shared" / "stranger" / "inner", MissingFolders::make,
         std::nullopt, forbidden, root / "shared" / "stranger"},
        {"the user's link to a stranger's", root / "real" / "via" / "inner", MissingFolders::fail,
         std::nullopt, forbidden, root / "shared" / "stranger"},
        {"dangling",
         root / "shared" / "dangling",
         MissingFolders::fail,
         std::nullopt,
         errc(std::errc::no_such_file_or_directory),
         {}},
        {"dangling, not made through the link",
         root / "shared" / "dangling",
         MissingFolders::make,
         std::nullopt,
         errc(std::errc::no_such_file_or_directory),
         {}},
        {"a file on the way",
         root / "file" / "below",
         MissingFolders::make,
         std::nullopt,
         errc(std::errc::not_a_directory),
         {}},
        {"a file at the end",
         root / "file",
         MissingFolders::fail,
         std::nullopt,
         errc(std::errc::not_a_directory),
         {}},
        {"missing",
         root / "new" / "deeper",
         MissingFolders::fail,
         std::nullopt,
         errc(std::errc::no_such_file_or_directory),
         {}},
        {"made", root / "new" / "deeper", MissingFolders::make, root / "new" / "deeper", {}, {}},
        {"made below an allowed link",
         root / "shared" / "mine" / "made",
         MissingFolders::make,
         root / "real" / "made",
         {},
         {}},
        {".. from the folder the link leads to",
         root / "shared" / "mine" / ".." / "real" / "inner",
         MissingFolders::fail,
         root / "real" / "inner",
         {},
         {}},
        {".. and .",
         root / "real" / "inner" / ".." / "." / ".." / "shared",
         MissingFolders::fail,
         root / "shared",
         {},
         {}},
        {"a loop",
         root / "loop-a" / "x",
         MissingFolders::make,
         std::nullopt,
         errc(std::errc::too_many_symbolic_link_levels),
         {}},
        {"nothing", "", MissingFolders::make, std::nullopt, errc(std::errc::no_such_file_or_directory), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const foundation::OpenedFolder::Result opened = foundation::OpenedFolder::open(c.path, c.missing);
        if (c.reached) {
            const auto* reached = std::get_if<foundation::OpenedFolder>(&opened);
            // The message is built only when the assertion fails; on success the variant holds no
            // FolderOpenFailure and std::get would throw.
            ASSERT_NE(reached, nullptr) << std::get<foundation::FolderOpenFailure>(opened).error.message();
            EXPECT_TRUE(sameFolder(reached->descriptor(), *c.reached));
            // The path comes back as it was given, not resolved: for shared/mine/inner the
            // descriptor is real/inner, yet path() still says shared/mine/inner.
            EXPECT_EQ(reached->path(), c.path);
        } else {
            const auto* failure = std::get_if<foundation::FolderOpenFailure>(&opened);
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(failure->error, c.error) << failure->error.message();
            // For real/via/inner this is shared/stranger, the link that was refused, not the one
            // the path names. It stays empty when the failure is not a refusal.
            EXPECT_EQ(failure->link, c.refusedLink);
        }
    }
    // Nothing was made where a refused or dangling link leads.
    EXPECT_FALSE(fs::exists(root / "real" / "inner" / "inner"));
    EXPECT_FALSE(fs::exists(root / "gone"));
    // A refusal is the kernel's own answer under the same rule.
    EXPECT_EQ(forbidden, std::errc::permission_denied);

    // A relative path starts at the working folder and names a refused link as reached from /.
    const fs::path previous = fs::current_path();
    fs::current_path(root / "shared");
    const foundation::OpenedFolder::Result relative = foundation::OpenedFolder::open("../shared/stranger");
    const foundation::OpenedFolder::Result allowed = foundation::OpenedFolder::open("mine/inner");
    // Restored before the assertions, since a failing ASSERT leaves the test at once and would
    // keep the whole process in the shared folder.
    fs::current_path(previous);
    ASSERT_TRUE(std::holds_alternative<foundation::FolderOpenFailure>(relative));
    EXPECT_EQ(std::get<foundation::FolderOpenFailure>(relative).link, root / "shared" / "stranger");
    ASSERT_TRUE(std::holds_alternative<foundation::OpenedFolder>(allowed));
    EXPECT_TRUE(
        sameFolder(std::get<foundation::OpenedFolder>(allowed).descriptor(), root / "real" / "inner"));
}

// What is written through an opened folder lands in it, wherever its path leads by then.
TEST(OpenedFolder, AFolderSwappedForALinkAfterOpeningKeepsTheFiles) {
    const TemporaryFolder folder("opened-folder");
    const fs::path out = folder.path() / "out";
    const fs::path victim = folder.path() / "victim";
    fs::create_directory(out);
    fs::create_directory(victim);
    foundation::OpenedFolder::Result opened = foundation::OpenedFolder::open(out);
    ASSERT_TRUE(std::holds_alternative<foundation::OpenedFolder>(opened));
    const foundation::OpenedFolder& held = std::get<foundation::OpenedFolder>(opened);

    std::error_code error;
    std::optional<foundation::StagedFile> staged =
        foundation::StagedFile::stage(held, "small.png", "png", error);
    ASSERT_TRUE(staged) << error.message();
    fs::rename(out, folder.path() / "moved");
    // The descriptor keeps naming the same folder after the rename, so held now stands for moved
    // while its old path leads to victim. A commit that went by path would put small.png in
    // victim.
    fs::create_directory_symlink(victim, out);
    // commit returns its error, so false means success.
    EXPECT_FALSE(staged->commit());
    // Staging again after the swap checks that creating the staged file also goes through the held
    // folder, not just the final step of a commit.
    std::optional<foundation::StagedFile> second =
        foundation::StagedFile::stage(held, "medium.png", "png", error);
    ASSERT_TRUE(second) << error.message();
    EXPECT_FALSE(second->commit());

    EXPECT_TRUE(fs::is_empty(victim));
    // The exact list also rules out leftover staged files beside the two committed ones.
    EXPECT_EQ(folderEntries(folder.path() / "moved"), (std::vector<std::string>{"medium.png", "small.png"}));
}

}  // namespace
