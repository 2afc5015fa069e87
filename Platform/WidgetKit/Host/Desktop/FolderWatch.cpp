#include "WidgetKit/Host/Desktop/FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include <sys/inotify.h>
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

// `folder`, then its parents up to `home` when it lies inside it; alone otherwise.
std::vector<std::filesystem::path> chainUpTo(const std::filesystem::path& folder,
                                             const std::filesystem::path& home) {
    std::vector<std::filesystem::path> chain{folder};
    const std::filesystem::path relative = folder.lexically_relative(home);
    if (relative.empty() || relative == "." || *relative.begin() == "..") return chain;
    std::filesystem::path parent = folder;
    while (parent != home && parent.has_relative_path()) {
        parent = parent.parent_path();
        chain.push_back(parent);
    }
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
        targets_.push_back({chainUpTo(normalised(folder), top)});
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
    std::vector<int> before;
    for (const Target& target : targets_) {
        if (target.watch >= 0) before.push_back(target.watch);
    }
    for (Target& target : targets_) {
        if (armTarget(target) && report) noteChange(target);
    }
    for (const int watch : before) {
        const bool kept =
            std::any_of(targets_.begin(), targets_.end(), [&](const Target& t) { return t.watch == watch; });
        // A folder that is gone has lost its watch already; removing it again only fails.
        if (!kept) inotify_rm_watch(inotify_, watch);
    }
}

bool FolderWatch::armTarget(Target& target) {
    const int before = target.watch;
    const bool ownBefore = before >= 0 && target.watched == 0;
    for (int attempt = 0; attempt < kArmAttempts; ++attempt) {
        target.watch = -1;
        target.watched = 0;
        for (std::size_t index = 0; index < target.chain.size(); ++index) {
            const int watch = inotify_add_watch(inotify_, target.chain[index].c_str(), kWatchMask);
            if (watch >= 0) {
                target.watch = watch;
                target.watched = index;
                break;
            }
        }
        // A folder made below the watched one before its watch was in place sent it no event.
        if (target.watch < 0 || target.watched == 0 || !isDirectory(target.chain[target.watched - 1])) break;
    }
    const bool ownNow = target.watch >= 0 && target.watched == 0;
    return ownBefore != ownNow || (ownNow && before != target.watch);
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
            for (std::size_t index = 0; index < targets_.size(); ++index) {
                const Target& target = targets_[index];
                if (target.watch != event->wd) continue;
                // Below a parent, only the next folder down matters: it came (or changed its permissions).
                const bool nextFolder =
                    target.watched > 0 && name == target.chain[target.watched - 1].filename().native();
                if ((event->mask & kFolderGone) != 0 || nextFolder) {
                    rearm = true;
                } else if (target.watched == 0) {
                    changed[index] = true;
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
    firstChanged_ = target.chain.front();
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
