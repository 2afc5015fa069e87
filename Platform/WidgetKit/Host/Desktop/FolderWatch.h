#pragma once

// Changes to the files in a few folders, through inotify on the thread-default GLib main context. A
// folder that does not exist yet is waited for: its nearest existing parent (never above the home
// folder) is watched instead, and the watch moves down as the folders are made or moved in, and back
// up when they are deleted or moved away.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include <glib.h>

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
    struct Target {
        // The folder first, then its parents up to the home folder: where a watch may sit.
        std::vector<std::filesystem::path> chain;
        int watch = -1;
        std::size_t watched = 0;  // the index in `chain` of the watched folder, when `watch` is set
    };

    static gboolean readable(int descriptor, GIOCondition condition, gpointer self);
    static gboolean foldEnded(gpointer self);
    // Puts every target's watch where it belongs now. With `report`, the targets whose folder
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
