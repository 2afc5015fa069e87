/*
 * Reads and writes window corners in a GLib key file, and picks where a window opens. A save loads
 * the whole file, changes one group and writes everything back; nothing is cached, so each read
 * sees what the file holds at that moment. Reading and saving refuse the same place names, and a
 * file or entry that cannot be used reads as no place rather than as an error. DefaultWindowPlaces
 * touches no file: it keeps a running y for windows stacked in the order they ask.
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
    if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        return false;
    }
    for (const char c : name) {
        // Where char is signed, the bytes of a non-ASCII letter are negative and would count as
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '[' || c == ']') return false;
    }
    return true;
}

std::optional<int> coordinate(GKeyFile* file, const std::string& group, const char* key) {
    GError* raw = nullptr;
    const gint value = g_key_file_get_integer(file, group.c_str(), key, &raw);
    // Owned before the test, so the error is freed on every return. GLib gives 0 for a missing or
    // malformed key, and only the error tells that from a saved 0.
    const Error error(raw);
    if (error || value < -kLargestCoordinate || value > kLargestCoordinate) return std::nullopt;
    return value;
}

// The key file at `path`; absent when it cannot be read or is no key file.
std::optional<KeyFile> load(const std::filesystem::path& path) {
    const std::optional<std::string> text = foundation::readWholeFile(path);
    if (!text) return std::nullopt;
    KeyFile file(g_key_file_new());
    GError* raw = nullptr;
    // Comments are kept in the loaded file so that a later save writes them back.
    g_key_file_load_from_data(file.get(), text->data(), text->size(), G_KEY_FILE_KEEP_COMMENTS, &raw);
    if (const Error error(raw); error) return std::nullopt;
    return file;
}

}  // namespace

std::optional<WindowPlaces> WindowPlaces::forProgram(const std::string& program) {
    if (program.empty() || program == "." || program == ".." || program.find('/') != std::string::npos ||
        program.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // Like the desktop's base directory rules: a relative XDG_CONFIG_HOME is ignored.
    std::filesystem::path folder;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        folder = configHome;
    } else {
        folder = foundation::homeDirectory() / ".config";
    }
    return WindowPlaces(folder / program / kFileName);
}

std::optional<WindowPlace> WindowPlaces::saved(const std::string& placeName) const {
    if (!isGroupName(placeName)) return std::nullopt;
    const std::optional<KeyFile> file = load(file_);
    if (!file) return std::nullopt;
    const std::optional<int> x = coordinate(file->get(), placeName, "x");
    const std::optional<int> y = coordinate(file->get(), placeName, "y");
    // Half a place is no place: an entry with x but no y falls through to the default for both.
    if (!x || !y) return std::nullopt;
    return WindowPlace{*x, *y};
}

std::optional<std::string> WindowPlaces::save(const std::string& placeName, WindowPlace place) const {
    if (!isGroupName(placeName)) return "'" + placeName + "' cannot name a window's place";
    // A file that does not parse is replaced: it holds nothing this class could use.
    std::optional<KeyFile> file = load(file_);
    if (!file) file = KeyFile(g_key_file_new());
    g_key_file_set_integer(file->get(), placeName.c_str(), "x", place.x);
    g_key_file_set_integer(file->get(), placeName.c_str(), "y", place.y);
    gsize length = 0;
    // GLib allocates this text, so g_free must release it; the call also fills `length`, which the
    // write below relies on.
    const std::unique_ptr<gchar, decltype(&g_free)> data(g_key_file_to_data(file->get(), &length, nullptr),
                                                         &g_free);
    std::error_code error;
    if (!foundation::createDirectories(file_.parent_path(), error) ||
        !foundation::writeAtomically(file_, std::string_view(data.get(), length), error)) {
        return "cannot save window places to '" + file_.string() + "': " + error.message();
    }
    return std::nullopt;
}

WindowPlace DefaultWindowPlaces::take(ui::Size size) {
    const WindowPlace place{kFirst.x, nextY_};
    // A height of 170.2 counts as 171, so after a first window at y 32 the next goes to 32 + 171 +
    // 16 = 219. A height that is not finite or not positive counts as 0, leaving just the gap, and
    // the cap below is applied before the cast so that the double fits an int.
    const double height = std::isfinite(size.height) && size.height > 0 ? std::ceil(size.height) : 0;
    nextY_ += static_cast<int>(std::min<double>(height, kLargestCoordinate)) + kGap;
    return place;
}

WindowPlace chooseWindowPlace(std::optional<WindowPlace> requested, std::optional<WindowPlace> saved,
                              WindowPlace fallback) {
    if (requested) return *requested;
    if (saved) return *saved;
    return fallback;
}

}  // namespace widgetkit
