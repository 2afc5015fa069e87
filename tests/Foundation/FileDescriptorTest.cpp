#include "Foundation/FileDescriptor.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool isOpen(int descriptor) {
    return ::fcntl(descriptor, F_GETFD) != -1;
}

TEST(FileDescriptor, ExactlyOneOwnerClosesIt) {
    int raw = -1;
    {
        foundation::FileDescriptor first =
            foundation::FileDescriptor::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_TRUE(first.valid());
        raw = first.get();
        foundation::FileDescriptor second(std::move(first));
        EXPECT_FALSE(first.valid());  // NOLINT(bugprone-use-after-move): moved-from holds none
        EXPECT_EQ(second.get(), raw);
        foundation::FileDescriptor third;
        third = std::move(second);
        EXPECT_EQ(third.get(), raw);
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw));  // closed once, when its last owner went

    // Assigning over a held descriptor closes that one.
    foundation::FileDescriptor held = foundation::FileDescriptor::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int replaced = held.get();
    held = foundation::FileDescriptor::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(isOpen(replaced));
    EXPECT_TRUE(held.valid());
}

TEST(FileDescriptor, ReleaseGivesItUpAndCloseReportsErrors) {
    foundation::FileDescriptor file = foundation::FileDescriptor::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int raw = file.release();
    EXPECT_FALSE(file.valid());
    EXPECT_FALSE(file.close());  // holding none is no error
    EXPECT_TRUE(isOpen(raw));

    // A descriptor closed behind its owner's back: close says so, and holds none afterwards.
    foundation::FileDescriptor stale(raw);
    ASSERT_EQ(::close(raw), 0);
    EXPECT_EQ(stale.close(), std::errc::bad_file_descriptor);
    EXPECT_FALSE(stale.valid());

    EXPECT_FALSE(foundation::FileDescriptor(-5).valid());  // any negative value is none
    const foundation::FileDescriptor missing = foundation::FileDescriptor::open("/nonexistent/x", O_RDONLY);
    EXPECT_FALSE(missing.valid());
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
