#include "WidgetKit/Host/Desktop/FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include <set>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace widgetkit {

namespace {

// The same mask on every watch: a folder can be one target's own and another's parent at once, and
// inotify keeps one mask per folder. What an event means is decided by the folder's role.
constexpr std::uint32_t kFileChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr std::uint32_t kWatchMask = kFileChanges | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Bounds the re-tries when folders keep appearing below the one just watched.
constexpr int kArmAttempts = 8;

std::filesystem::path normalised(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (error) absolute = path.lexically_normal();
    // "/a/b/" names the folder "/a/b".
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
    return absolute;
}

// The parents of `folder` from `home` down, then `folder`, when it lies inside `home`; alone otherwise.
std::vector<std::filesystem::path> chainFrom(const std::filesystem::path& home,
                                             const std::filesystem::path& folder) {
    const std::filesystem::path relative = folder.lexically_relative(home);
    if (relative.empty() || *relative.begin() == "..") return {folder};
    std::vector<std::filesystem::path> chain{home};
    if (relative == ".") return chain;
    for (const std::filesystem::path& component : relative) chain.push_back(chain.back() / component);
    return chain;
}

bool isDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

FolderWatch::FolderWatch(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& home,
                         std::function<void(const std::filesystem::path& folder)> changed)
    : changed_(std::move(changed)), inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    const std::filesystem::path top = normalised(home);
    for (const std::filesystem::path& folder : folders) {
        targets_.push_back({chainFrom(top, normalised(folder)), {}, std::nullopt});
    }
    if (inotify_ < 0) return;
    source_ = readableSource(inotify_, &FolderWatch::readable, this);
    arm(false);
}

FolderWatch::~FolderWatch() {
    fold_.reset();
    source_.reset();
    // Closing the descriptor removes every watch.
    if (inotify_ >= 0) close(inotify_);
}

void FolderWatch::arm(bool report) {
    std::set<int> before;
    for (const Target& target : targets_) before.insert(target.watches.begin(), target.watches.end());
    for (Target& target : targets_) {
        if (armTarget(target) && report) noteChange(target);
    }
    std::set<int> kept;
    for (const Target& target : targets_) kept.insert(target.watches.begin(), target.watches.end());
    for (const int watch : before) {
        // A folder that is gone has lost its watch already; removing it again only fails.
        if (!kept.contains(watch)) inotify_rm_watch(inotify_, watch);
    }
}

bool FolderWatch::armTarget(Target& target) {
    const std::optional<Identity> before = target.identity;
    for (int attempt = 0; attempt < kArmAttempts; ++attempt) {
        // From the top down, so that a folder made below one just watched tells that one. Adding a
        // watch follows a link: its target is what is watched, and holds the next component.
        target.watches.clear();
        for (const std::filesystem::path& component : target.chain) {
            const int watch = inotify_add_watch(inotify_, component.c_str(), kWatchMask);
            if (watch < 0) break;
            target.watches.push_back(watch);
        }
        // A folder made below the last watched one before its watch was in place sent it no event.
        const std::size_t watched = target.watches.size();
        if (watched == target.chain.size() || watched == 0 || !isDirectory(target.chain[watched])) break;
    }
    target.identity = std::nullopt;
    struct stat status {};
    if (target.watches.size() == target.chain.size() && stat(target.chain.back().c_str(), &status) == 0) {
        target.identity = Identity{status.st_dev, status.st_ino};
    }
    return before != target.identity;
}

void FolderWatch::readEvents() {
    bool rearm = false;
    std::vector<bool> changed(targets_.size(), false);
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t count = read(inotify_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // EAGAIN: all read.
        if (count <= 0) break;
        const auto size = static_cast<std::size_t>(count);
        std::size_t offset = 0;
        while (offset + sizeof(inotify_event) <= size) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > size - offset - sizeof(inotify_event)) break;
            offset += sizeof(inotify_event) + event->len;
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                // Events were lost: anything may have happened.
                rearm = true;
                std::fill(changed.begin(), changed.end(), true);
                continue;
            }
            const std::string_view name(event->name, event->len == 0 ? 0 : strnlen(event->name, event->len));
            const bool gone = (event->mask & kFolderGone) != 0;
            for (std::size_t index = 0; index < targets_.size(); ++index) {
                const Target& target = targets_[index];
                // A folder may be several components at once (a link to one above it).
                for (std::size_t component = 0; component < target.watches.size(); ++component) {
                    if (target.watches[component] != event->wd) continue;
                    const bool own = component + 1 == target.chain.size();
                    // Above the folder, only the next component matters: it came, went, was
                    // replaced (by a link, say) or changed its permissions.
                    const bool nextComponent =
                        !own && name == target.chain[component + 1].filename().native();
                    if (gone || nextComponent) {
                        rearm = true;
                    } else if (own) {
                        changed[index] = true;
                    }
                }
            }
        }
    }
    if (rearm) arm(true);
    for (std::size_t index = 0; index < targets_.size(); ++index) {
        if (changed[index]) noteChange(targets_[index]);
    }
}

void FolderWatch::noteChange(const Target& target) {
    // Folded from the first change: a folder written to without pause still reloads every fold.
    if (fold_.active()) return;
    firstChanged_ = target.chain.back();
    fold_ = timeoutSource(static_cast<guint>(kFolderChangeFold.count()), &FolderWatch::foldEnded, this);
}

gboolean FolderWatch::readable(int /*descriptor*/, GIOCondition /*condition*/, gpointer self) {
    static_cast<FolderWatch*>(self)->readEvents();
    return G_SOURCE_CONTINUE;
}

gboolean FolderWatch::foldEnded(gpointer self) {
    auto& watch = *static_cast<FolderWatch*>(self);
    watch.fold_.reset();
    watch.changed_(watch.firstChanged_);
    return G_SOURCE_REMOVE;
}

}  // namespace widgetkit
