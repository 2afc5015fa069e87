/*
 * Stores window positions in a GLib key file and works out where on the current monitors a window
 * belongs. Reading, saving and forgetting each load the file afresh, so the store itself holds
 * just a path; a change is made on the loaded copy and the whole file is then written back. The
 * geometry functions further down touch no file and work on plain rectangles. A saved desktop
 * place and its place on an output go into savedPlaceNow, whose result can still lie off the
 * monitors until placeOnMonitor brings it in. DefaultWindowPlaces is the one type here that
 * changes between calls, as it moves down the desktop with each window.
 */
#include "WidgetKit/Host/Desktop/WindowPlaces.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>

#include "Foundation/FileIO.h"
#include "Foundation/UserDatabase.h"

namespace widgetkit {
namespace {

constexpr const char* kFileName = "windows.ini";

// X11 coordinates are 16-bit; anything beyond is no place a window was left.
constexpr int kLargestCoordinate = 32767;

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

// A key file group name: not empty, no brackets, no control characters, valid UTF-8.
bool isGroupName(const std::string& name) {
    // With an explicit length, g_utf8_validate also refuses an embedded null byte, so the c_str()
    // later handed to GLib is the whole name.
    if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        return false;
    }
    for (const char c : name) {
        // Where char is signed, the bytes of a multibyte character are negative and would pass for
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '[' || c == ']') return false;
    }
    return true;
}

// Gives no value for a missing key, a value that is not an integer, or one outside ±32767.
std::optional<int> coordinate(GKeyFile* file, const std::string& group, const char* key) {
    GError* raw = nullptr;
    const gint value = g_key_file_get_integer(file, group.c_str(), key, &raw);
    // Takes ownership after the call has filled in `raw`. The error has to be tested because GLib
    // returns 0 on failure, and 0 is also a valid coordinate.
    const Error error(raw);
    if (error || value < -kLargestCoordinate || value > kLargestCoordinate) return std::nullopt;
    return value;
}

// An output's name as saved: not empty, short, valid UTF-8 without control characters.
constexpr std::size_t kLongestOutputName = 256;

bool isOutputName(const std::string& name) {
    if (name.empty() || name.size() > kLongestOutputName ||
        !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// The key file at `path`; absent when it cannot be read or is no key file.
std::optional<KeyFile> load(const std::filesystem::path& path) {
    const std::optional<std::string> text = foundation::readWholeFile(path);
    if (!text) return std::nullopt;
    // From here the key file is owned, so the early return on a parse error frees it.
    KeyFile file(g_key_file_new());
    GError* raw = nullptr;
    // Keeping comments lets text a user added to the file survive the next save, which writes out
    // this loaded copy.
    g_key_file_load_from_data(file.get(), text->data(), text->size(), G_KEY_FILE_KEEP_COMMENTS, &raw);
    if (const Error error(raw); error) return std::nullopt;
    return file;
}

// Replaces `path` with the key file, atomically. The reason when it could not.
std::optional<std::string> write(const std::filesystem::path& path, GKeyFile* file) {
    gsize length = 0;
    // The buffer comes from GLib's allocator and must go back through g_free, not delete.
    const std::unique_ptr<gchar, decltype(&g_free)> data(g_key_file_to_data(file, &length, nullptr), &g_free);
    std::error_code error;
    // The folder has to exist before the file can be written, and on a first save it may not. Both
    // steps report through the same `error`, so the message fits whichever failed.
    if (!foundation::createDirectories(path.parent_path(), error) ||
        !foundation::writeAtomically(path, std::string_view(data.get(), length), error)) {
        return "cannot save window places to '" + path.string() + "': " + error.message();
    }
    return std::nullopt;
}

}  // namespace

std::optional<WindowPlaces> WindowPlaces::forProgram(const std::string& program) {
    // The name becomes one path component: a slash or \"..\" would lead out of the program's own
    // folder, and an empty name or \".\" would put the file directly in the config folder.
    if (program.empty() || program == "." || program == ".." || program.find('/') != std::string::npos ||
        program.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return WindowPlaces(userConfigFolder() / program / kFileName);
}

std::filesystem::path userConfigFolder() {
    // Like the desktop's base directory rules: a relative XDG_CONFIG_HOME is ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // An empty value fails this test too, as its first character is the terminator.
    if (configHome != nullptr && configHome[0] == '/') return configHome;
    return foundation::homeDirectory() / ".config";
}

std::optional<WindowPlace> WindowPlaces::saved(const std::string& placeName) const {
    if (!isGroupName(placeName)) return std::nullopt;
    const std::optional<KeyFile> file = load(file_);
    if (!file) return std::nullopt;
    const std::optional<int> x = coordinate(file->get(), placeName, "x");
    const std::optional<int> y = coordinate(file->get(), placeName, "y");
    // Half a place is no place: one bad coordinate discards both.
    if (!x || !y) return std::nullopt;
    return WindowPlace{*x, *y};
}

std::optional<OutputPlace> WindowPlaces::savedOnOutput(const std::string& placeName) const {
    if (!isGroupName(placeName)) return std::nullopt;
    const std::optional<KeyFile> file = load(file_);
    if (!file) return std::nullopt;
    GError* raw = nullptr;
    const std::unique_ptr<gchar, decltype(&g_free)> output(
        g_key_file_get_string(file->get(), placeName.c_str(), "output", &raw), &g_free);
    const Error error(raw);
    if (error || !output || !isOutputName(output.get())) return std::nullopt;
    // These are offsets from the output's corner, held to the same ±32767 range as desktop
    // coordinates.
    const std::optional<int> x = coordinate(file->get(), placeName, "output-x");
    const std::optional<int> y = coordinate(file->get(), placeName, "output-y");
    if (!x || !y) return std::nullopt;
    return OutputPlace{output.get(), WindowPlace{*x, *y}};
}

std::optional<std::string> WindowPlaces::save(const std::string& placeName, WindowPlace place,
                                              const std::optional<OutputPlace>& onOutput) const {
    if (!isGroupName(placeName)) return "'" + placeName + "' cannot name a window's place";
    // A file that does not parse is replaced: it holds nothing this class could use.
    std::optional<KeyFile> file = load(file_);
    if (!file) file = KeyFile(g_key_file_new());
    const char* group = placeName.c_str();
    // Setting a key creates the group if needed, so the removals below always find it.
    g_key_file_set_integer(file->get(), group, "x", place.x);
    g_key_file_set_integer(file->get(), group, "y", place.y);
    if (onOutput && isOutputName(onOutput->output)) {
        g_key_file_set_string(file->get(), group, "output", onOutput->output.c_str());
        g_key_file_set_integer(file->get(), group, "output-x", onOutput->offset.x);
        g_key_file_set_integer(file->get(), group, "output-y", onOutput->offset.y);
    } else {
        // An output saved before no longer says where the window is.
        for (const char* key : {"output", "output-x", "output-y"}) {
            // A null error pointer ignores keys that are not there, the usual case for a place
            // never saved with an output.
            g_key_file_remove_key(file->get(), group, key, nullptr);
        }
    }
    return write(file_, file->get());
}

std::optional<std::string> WindowPlaces::forget(const std::string& placeName) const {
    if (!isGroupName(placeName)) return std::nullopt;
    const std::optional<KeyFile> file = load(file_);
    // Nothing to drop counts as success, and the file is neither created nor rewritten.
    if (!file || !g_key_file_has_group(file->get(), placeName.c_str())) return std::nullopt;
    g_key_file_remove_group(file->get(), placeName.c_str(), nullptr);
    return write(file_, file->get());
}

WindowPlace DefaultWindowPlaces::take(ui::Size size) {
    const WindowPlace place{kFirst.x, nextY_};
    // A height that is NaN, infinite or not positive counts as 0, so the next window still moves
    // down by the gap. A height of 100.2 counts as 101: after a first window at y 32, the next
    // goes to 32 + 101 + 16 = 149.
    const double height = std::isfinite(size.height) && size.height > 0 ? std::ceil(size.height) : 0;
    // The cap comes before the cast, since converting a double too large for int is undefined.
    nextY_ += static_cast<int>(std::min<double>(height, kLargestCoordinate)) + kGap;
    return place;
}

namespace {

// How far `[start, start + length)` lies outside `[areaStart, areaStart + areaLength)`.
long gapBetween(int start, int length, int areaStart, int areaLength) {
    // Widened before adding, so that a start near the int limit does not overflow where long is
    // wider.
    const long end = static_cast<long>(start) + length;
    const long areaEnd = static_cast<long>(areaStart) + areaLength;
    if (end <= areaStart) return areaStart - end;
    if (start >= areaEnd) return start - areaEnd;
    return 0;
}

// Length shared by the two ranges, 0 when they only touch or lie apart.
long overlapOf(int start, int length, int areaStart, int areaLength) {
    const long from = std::max<long>(start, areaStart);
    const long to =
        std::min<long>(static_cast<long>(start) + length, static_cast<long>(areaStart) + areaLength);
    return std::max<long>(0, to - from);
}

// The start that keeps `[start, start + length)` inside the area, or at its start when it cannot.
int keptInside(int start, int length, int areaStart, int areaLength) {
    // For a window 200 long at 1900 in an area from 0 to 1920, the latest start is 1720, which is
    // the result. At length 2000 it is -80, below the area's start; the outer max then picks 0.
    // std::clamp would not do here, as its bounds must not be reversed.
    const long latest = static_cast<long>(areaStart) + areaLength - length;
    return static_cast<int>(std::max<long>(areaStart, std::min<long>(start, latest)));
}

}  // namespace

std::optional<std::size_t> monitorForPlace(WindowPlace place, int width, int height,
                                           const std::vector<ScreenArea>& monitors) {
    // A window without a size is treated as one pixel, so it can still overlap the monitor it lies
    // on.
    width = std::max(width, 1);
    height = std::max(height, 1);
    std::optional<std::size_t> best;
    long bestOverlap = 0;
    double bestDistance = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const ScreenArea& monitor = monitors[i];
        // Skipped rather than removed, so the index returned still fits the caller's list.
        if (monitor.width <= 0 || monitor.height <= 0) continue;
        // The product is 0 unless both axes overlap. With two 1920 × 1080 monitors side by side, a
        // 200 × 100 window at (1800, 0) covers 120 × 100 = 12000 on the left and 80 × 100 = 8000
        // on the right, so the left one is chosen.
        const long overlap = overlapOf(place.x, width, monitor.x, monitor.width) *
                             overlapOf(place.y, height, monitor.y, monitor.height);
        const auto dx = static_cast<double>(gapBetween(place.x, width, monitor.x, monitor.width));
        const auto dy = static_cast<double>(gapBetween(place.y, height, monitor.y, monitor.height));
        const double distance = std::hypot(dx, dy);
        // The most overlap wins; among monitors it does not overlap, the nearest; the first on a tie.
        if (!best || overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = i;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

WindowPlace placeOnMonitor(WindowPlace place, int width, int height,
                           const std::vector<ScreenArea>& monitors) {
    const std::optional<std::size_t> chosen = monitorForPlace(place, width, height, monitors);
    if (!chosen) return place;
    const ScreenArea& best = monitors[*chosen];
    // The same minimum as in monitorForPlace, which raised only its own copies.
    width = std::max(width, 1);
    height = std::max(height, 1);
    return WindowPlace{keptInside(place.x, width, best.x, best.width),
                       keptInside(place.y, height, best.y, best.height)};
}

WindowPlace savedPlaceNow(WindowPlace desktop, const std::optional<OutputPlace>& onOutput,
                          const std::vector<NamedScreenArea>& monitors) {
    if (!onOutput) return desktop;
    for (const NamedScreenArea& monitor : monitors) {
        if (monitor.name != onOutput->output) continue;
        // An offset of 100 on an output now starting at x 1920 gives 2020, whatever the desktop
        // place was when saved.
        const long x = static_cast<long>(monitor.area.x) + onOutput->offset.x;
        const long y = static_cast<long>(monitor.area.y) + onOutput->offset.y;
        // The sum can pass the range that saved coordinates are read back with, so it is limited
        // to that range.
        return WindowPlace{static_cast<int>(std::clamp<long>(x, -kLargestCoordinate, kLargestCoordinate)),
                           static_cast<int>(std::clamp<long>(y, -kLargestCoordinate, kLargestCoordinate))};
    }
    return desktop;
}

WindowPlace chooseWindowPlace(std::optional<WindowPlace> requested, std::optional<WindowPlace> saved,
                              WindowPlace fallback) {
    // Presence decides, not the value: a requested (0, 0) still wins over a saved place.
    if (requested) return *requested;
    if (saved) return *saved;
    return fallback;
}

}  // namespace widgetkit
