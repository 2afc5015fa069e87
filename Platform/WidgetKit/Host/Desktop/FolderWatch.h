#pragma once

// Changes to the files in a few folders, through inotify on the thread-default GLib main context.
// Every folder on the way from the home folder down to each one is watched too, so that the watch
// follows whatever happens to the chain: a folder made later, deleted, moved away or in, or replaced
// by a symbolic link to another folder and back. A link on the way is followed and its target
// watched; a change of any component re-arms the whole chain.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <glib.h>
#include <sys/types.h>

#include "WidgetKit/Host/Desktop/MainLoopSource.h"

namespace widgetkit {

// Changes this close together are one change: a save is often several events (create, write,
// rename), and a program may save twice in a row.
inline constexpr std::chrono::milliseconds kFolderChangeFold{300};

class FolderWatch {
  public:
    // `changed` runs from the main loop kFolderChangeFold after the first change of a burst, with the
    // folder that changed first. A folder that appears counts as a change (files may already be in it);
    // one that vanishes too.
    FolderWatch(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& home,
                std::function<void(const std::filesystem::path& folder)> changed);
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch();

  private:
    // Which folder a path names now, links followed.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };

    struct Target {
        // The home folder (when the folder lies inside it), then each folder down to the folder itself.
        std::vector<std::filesystem::path> chain;
        // One per component from the top that could be watched; all of them when the folder exists.
        std::vector<int> watches;
        std::optional<Identity> identity;  // the folder's own, when it exists
    };

    static gboolean readable(int descriptor, GIOCondition condition, gpointer self);
    static gboolean foldEnded(gpointer self);
    // Puts every target's watches where they belong now. With `report`, the targets whose folder
    // appeared, vanished or was replaced since are noted as changed.
    void arm(bool report);
    // True when the target's own folder came, went or was replaced.
    bool armTarget(Target& target);
    void readEvents();
    void noteChange(const Target& target);

    std::vector<Target> targets_;
    std::function<void(const std::filesystem::path&)> changed_;
    int inotify_ = -1;
    MainLoopSource source_;
    MainLoopSource fold_;
    std::filesystem::path firstChanged_;
};

}  // namespace widgetkit
