#include "Foundation/UserDatabase.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Restores an environment variable at the end of a test.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserDatabase, HomeOfTheRealUserMatchesTheDatabase) {
    const passwd* entry = ::getpwuid(::getuid());  // single-threaded here, so the plain call is fine
    const std::optional<std::string> expected =
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0'
            ? std::optional(entry->pw_dir)
            : std::nullopt;
    EXPECT_EQ(foundation::homeDirectoryOfUser(::getuid()), expected);
}

TEST(UserDatabase, UnknownUserHasNoHome) {
    // A uid no sane system assigns (not -1, which means "no change" to some calls).
    EXPECT_FALSE(foundation::homeDirectoryOfUser(static_cast<uid_t>(4'000'000'123U)));
}

TEST(UserDatabase, ConcurrentLookupsAgree) {
    const auto expected = foundation::homeDirectoryOfUser(::getuid());
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&expected] {
            for (int k = 0; k < 200; ++k) EXPECT_EQ(foundation::homeDirectoryOfUser(::getuid()), expected);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

TEST(UserDatabase, ProcessHomeIsHomeVariableElseRoot) {
    {
        const ScopedEnvironment home("HOME", "/somewhere/else");
        EXPECT_EQ(foundation::homeDirectory(), "/somewhere/else");
    }
    {
        const ScopedEnvironment home("HOME", "");
        EXPECT_EQ(foundation::homeDirectory(), "/");
    }
    {
        const ScopedEnvironment home("HOME", nullptr);
        EXPECT_EQ(foundation::homeDirectory(), "/");
    }
}

TEST(UserDatabase, RealHomeIsTheDatabasesNotTheProcesss) {
    // A confined process's $HOME is its container; the real home still comes from the database.
    const ScopedEnvironment home("HOME", "/container/home");
    const std::optional<std::string> database = foundation::homeDirectoryOfUser(::getuid());
    EXPECT_EQ(foundation::realHomeDirectory(),
              database ? std::filesystem::path(*database) : "/container/home");
}

}  // namespace
