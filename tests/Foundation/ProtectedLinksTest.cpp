// Which links the protected-links rule lets a writer follow. Links owned by another user need root
// to make (lchown), so the table is skipped otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/ProtectedLinks.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kStranger = 54321;
constexpr uid_t kSharedFolderOwner = 54322;

TEST(ProtectedLinks, AStrangersLinkIsFollowedOnlyOutsideASharedFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "making links owned by other users needs root";
    const TemporaryFolder folder("protected-links");
    const fs::path root = folder.path();
    // shared: sticky and world-writable, owned by someone else; open: world-writable, not sticky.
    for (const char* name : {"shared", "open", "target"}) fs::create_directory(root / name);
    ASSERT_EQ(chmod((root / "shared").c_str(), 01777), 0);
    ASSERT_EQ(chown((root / "shared").c_str(), kSharedFolderOwner, kSharedFolderOwner), 0);
    ASSERT_EQ(chmod((root / "open").c_str(), 0777), 0);
    fs::create_directory(root / "target" / "inner");

    const auto link = [&](const fs::path& at, const fs::path& to, uid_t owner) {
        fs::create_symlink(to, at);
        ASSERT_EQ(lchown(at.c_str(), owner, owner), 0);
    };
    link(root / "shared" / "stranger", root / "target", kStranger);
    link(root / "shared" / "mine", root / "target", geteuid());
    link(root / "shared" / "owners", root / "target", kSharedFolderOwner);
    link(root / "shared" / "relative", "../target", kStranger);
    link(root / "open" / "stranger", root / "target", kStranger);
    // A link of the user's that leads to a stranger's link in the shared folder.
    link(root / "target" / "via", root / "shared" / "stranger", geteuid());

    struct Case {
        fs::path path;
        std::optional<fs::path> forbidden;
    };
    const Case cases[] = {
        {root / "shared" / "stranger", root / "shared" / "stranger"},
        {root / "shared" / "stranger" / "inner" / "file.png", root / "shared" / "stranger"},
        {root / "shared" / "relative", root / "shared" / "relative"},
        {root / "target" / "via" / "inner", root / "shared" / "stranger"},
        {root / "shared" / "mine" / "inner", std::nullopt},
        {root / "shared" / "owners" / "inner", std::nullopt},
        {root / "open" / "stranger" / "inner", std::nullopt},
        {root / "shared" / "missing" / "deeper", std::nullopt},
        {root / "shared" / "." / ".." / "shared" / "mine", std::nullopt},
        {root / "shared", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const std::optional<foundation::ForbiddenLink> found = foundation::forbiddenLinkOnPath(c.path);
        ASSERT_EQ(found.has_value(), c.forbidden.has_value());
        if (found) {
            EXPECT_EQ(found->link, *c.forbidden);
        }
    }
}

TEST(ProtectedLinks, ALinkLoopEndsTheWalk) {
    const TemporaryFolder folder("protected-links");
    fs::create_symlink(folder.path() / "b", folder.path() / "a");
    fs::create_symlink(folder.path() / "a", folder.path() / "b");
    EXPECT_FALSE(foundation::forbiddenLinkOnPath(folder.path() / "a" / "x").has_value());
}

}  // namespace
