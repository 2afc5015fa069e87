#pragma once

// A user account made for one test and removed after it, with a home folder of its own in a fresh
// temporary folder. The widget host finds its data under the real home of the user database, not
// $HOME, so running it as such a user is the way to hand it a prepared home. Needs root; elsewhere
// `available()` is false and the test skips.

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "Support/ProgramModules.h"

namespace hardening {

class ThrowawayUser {
  public:
    ThrowawayUser() {
        if (geteuid() != 0 || access("/usr/sbin/useradd", X_OK) != 0) return;
        char pattern[] = "/tmp/vexla-user-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        root_ = pattern;
        chmod(root_.c_str(), 0755);
        home_ = root_ / "home";
        static std::atomic<int> counter{0};
        name_ = "vxt" + std::to_string(getpid()) + "x" + std::to_string(counter++);
        const auto added = runProgram({"/usr/sbin/useradd", "--no-create-home", "--home-dir", home_.string(),
                                       "--shell", "/usr/sbin/nologin", "--user-group", name_},
                                      {});
        if (!added.exitedWith(0)) return;
        created_ = true;
        const passwd* entry = getpwnam(name_.c_str());
        if (entry == nullptr) return;
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
        std::filesystem::create_directories(home_);
        if (chown(home_.c_str(), *uid_, *gid_) != 0) uid_.reset();
    }

    ~ThrowawayUser() {
        if (created_) runProgram({"/usr/sbin/userdel", name_}, {});
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }

    ThrowawayUser(const ThrowawayUser&) = delete;
    ThrowawayUser& operator=(const ThrowawayUser&) = delete;

    bool available() const { return uid_.has_value(); }
    const std::filesystem::path& home() const { return home_; }
    // A folder beside the home, readable by the user, for files outside the home.
    const std::filesystem::path& scratch() const { return root_; }
    uid_t uid() const { return *uid_; }
    gid_t gid() const { return *gid_; }

    // Hands every file under the home to the user, as if the user had made them.
    void ownHome() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_)) {
            if (lchown(entry.path().c_str(), *uid_, *gid_) != 0) continue;
        }
        if (lchown(home_.c_str(), *uid_, *gid_) != 0) return;
    }

    // A copy of the program the user can run wherever the build lives (a build under /root is out of
    // its reach), with what travels beside it: the entitlements and the message catalogues.
    std::filesystem::path install(const std::filesystem::path& program) const {
        const std::filesystem::path bin = root_ / "bin";
        std::error_code error;
        std::filesystem::create_directories(bin, error);
        const std::filesystem::path copy = bin / program.filename();
        std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing, error);
        for (const auto& entry : std::filesystem::directory_iterator(program.parent_path(), error)) {
            if (entry.path().extension() == ".entitlements" || entry.path().filename() == "locale") {
                std::filesystem::copy(entry.path(), bin / entry.path().filename(),
                                      std::filesystem::copy_options::recursive |
                                          std::filesystem::copy_options::overwrite_existing,
                                      error);
            }
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(bin, error)) {
            chmod(entry.path().c_str(), entry.is_directory() || entry.path() == copy ? 0755 : 0644);
        }
        chmod(bin.c_str(), 0755);
        ::testing::copyProgramModules(program, bin);
        return copy;
    }

    // Runs a program as this user, with HOME pointing elsewhere so nothing can lean on it.
    ChildResult run(std::vector<std::string> argv, ProgramOptions options = {}) const {
        options.uid = *uid_;
        options.gid = *gid_;
        options.environment.push_back("HOME=/nonexistent");
        return runProgram(argv, options);
    }

  private:
    std::filesystem::path root_;
    std::filesystem::path home_;
    std::string name_;
    bool created_ = false;
    std::optional<uid_t> uid_;
    std::optional<gid_t> gid_;
};

}  // namespace hardening
