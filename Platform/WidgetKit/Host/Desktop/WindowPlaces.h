#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "UI/Geometry.h"

namespace widgetkit {

// A window's top-left corner on the desktop, in the toolkit's (logical) pixels.
struct WindowPlace {
    int x = 0;
    int y = 0;

    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// A place on one output: the output's name (monitorName) and the window's top-left corner from the
// output's, so that a window comes back to its output wherever the desktop has put that output.
struct OutputPlace {
    std::string output;
    WindowPlace offset;

    friend bool operator==(const OutputPlace&, const OutputPlace&) = default;
};

// `$XDG_CONFIG_HOME`, with `~/.config` when the variable is unset or not an absolute path.
std::filesystem::path userConfigFolder();

// Where the user left a program's windows, so that a dragged window comes back to its place: a key
// file with one group per place name ("small") holding the keys `x` and `y` (on the desktop) and,
// where the output is known, `output`, `output-x` and `output-y` (on that output).
class WindowPlaces {
  public:
    explicit WindowPlaces(std::filesystem::path file) : file_(std::move(file)) {}

    // `$XDG_CONFIG_HOME/<program>/windows.ini`, with `~/.config` when the variable is unset or not an
    // absolute path. Absent for a program name that is no single file name.
    static std::optional<WindowPlaces> forProgram(const std::string& program);

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

    // The place saved under `placeName`; absent when there is none, or the file or its entry is not
    // one this class writes.
    [[nodiscard]] std::optional<WindowPlace> saved(const std::string& placeName) const;

    // The output the place saved under `placeName` is on, and where on it; absent for a file that
    // names none (written before places were kept per output, or where outputs have no names).
    [[nodiscard]] std::optional<OutputPlace> savedOnOutput(const std::string& placeName) const;

    // Saves `place` (and, when known, the same place on its output) under `placeName`, keeping the
    // other entries, in one atomic replacement of the file. The reason when it could not.
    [[nodiscard]] std::optional<std::string> save(
        const std::string& placeName, WindowPlace place,
        const std::optional<OutputPlace>& onOutput = std::nullopt) const;

    // Drops the place saved under `placeName`, keeping the other entries. The reason when it could not.
    [[nodiscard]] std::optional<std::string> forget(const std::string& placeName) const;

  private:
    std::filesystem::path file_;
};

// Where windows go that have no place of their own: the first at the top left of the desktop, each
// next one below the one before.
class DefaultWindowPlaces {
  public:
    static constexpr WindowPlace kFirst{32, 32};
    static constexpr int kGap = 16;

    // The place for a window of `size` (logical pixels), taking it for that window.
    WindowPlace take(ui::Size size);

  private:
    int nextY_ = kFirst.y;
};

// A rectangle of the desktop in the toolkit's pixels: a monitor's work area (what panels leave).
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// A monitor and the name of its output.
struct NamedScreenArea {
    std::string name;
    ScreenArea area;
};

// The index of the monitor `placeOnMonitor` puts a window on; absent when there is none.
std::optional<std::size_t> monitorForPlace(WindowPlace place, int width, int height,
                                           const std::vector<ScreenArea>& monitors);

// `place` moved the least distance that shows a window of `width` × `height` whole on one monitor:
// the monitor the window overlaps most, else the one nearest to it. A window larger than the monitor
// keeps its top left corner on it. `place` itself when there is no monitor.
WindowPlace placeOnMonitor(WindowPlace place, int width, int height, const std::vector<ScreenArea>& monitors);

// Where a saved place is now: on its output, when `onOutput` names one of `monitors` (wherever the
// desktop put it since), else `desktop`, as saved. Not yet brought onto a monitor.
WindowPlace savedPlaceNow(WindowPlace desktop, const std::optional<OutputPlace>& onOutput,
                          const std::vector<NamedScreenArea>& monitors);

// A window's place at start: the one asked for, else the one saved, else the default.
WindowPlace chooseWindowPlace(std::optional<WindowPlace> requested, std::optional<WindowPlace> saved,
                              WindowPlace fallback);

}  // namespace widgetkit
