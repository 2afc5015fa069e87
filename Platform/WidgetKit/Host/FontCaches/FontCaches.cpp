/*
 * Judges from modification times whether the user's font caches may lag behind the fonts, and if
 * so has a separately loaded module rebuild them. refreshUserFontCaches derives the folders from
 * the environment; refreshFontCaches then runs the check, the build and the stamping, in that
 * order. The stamp file links one run to the next: its time is what later checks compare the font
 * and cache folders with.
 */
#include "WidgetKit/Host/FontCaches/FontCaches.h"

#include <cstdlib>
#include <system_error>

#include "Foundation/FileIO.h"
#include "Foundation/LoadableModule.h"
#include "WidgetKit/Host/FontCaches/FontCacheModule.h"

// Linked into programs that link the module's library (tests), else null: the module is loaded.
__attribute__((weak)) const widgetkit::FontCacheModule* widgetkit_font_cache_module();

namespace widgetkit {

namespace {

namespace fs = std::filesystem;

// A font tree this large is walked no further: it counts as changed, and fontconfig looks itself.
constexpr std::size_t kMostFoldersWalked = 4096;

// An empty or relative value counts as unset, so the caller falls back to its default or gives up.
std::optional<fs::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

std::optional<fs::file_time_type> modified(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return time;
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Whether `folder` or any folder under it changed after `since` (a file added or removed changes
// its folder's time). Folders reached through links are left to fontconfig.
bool changedAfter(const fs::path& folder, fs::file_time_type since) {
    const std::optional<fs::file_time_type> own = modified(folder);
    // A time that cannot be read counts as changed, so doubt leads to a build. A time equal to
    // `since` counts as unchanged.
    if (!own || *own > since) return true;
    std::error_code error;
    std::size_t walked = 0;
    for (auto item =
             fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         !error && item != fs::recursive_directory_iterator(); item.increment(error)) {
        std::error_code typeError;
        // is_directory follows links, hence the second test; the iterator by default does not
        // descend into linked folders.
        if (!item->is_directory(typeError) || item->is_symlink(typeError)) continue;
        // `folder` itself is not counted: the 4097th folder below it ends the walk.
        if (++walked > kMostFoldersWalked) return true;
        const std::optional<fs::file_time_type> time = modified(item->path());
        if (!time || *time > since) return true;
    }
    return false;
}

const FontCacheModule* fontCacheModule(std::string& failure) {
    // Loaded on the first call and kept for the life of the process. A failed load is kept too:
    // later calls report the same failure without trying again.
    static const foundation::ModuleTable<FontCacheModule> loaded =
        foundation::moduleTable(&widgetkit_font_cache_module, kFontCacheModuleFile, kFontCacheModuleEntry);
    failure = loaded.failure;
    return loaded.table;
}

}  // namespace

std::optional<FontCacheFolders> fontCacheFoldersFromEnvironment(std::string_view programName) {
    const std::optional<fs::path> home = absoluteVariable("HOME");
    if (!home) return std::nullopt;
    // With HOME=/home/u and neither XDG variable set, the program "clock" gets the font folders
    // /home/u/.local/share/fonts and /home/u/.fonts, and the stamp
    // /home/u/.cache/clock/font-caches.
    const fs::path data = absoluteVariable("XDG_DATA_HOME").value_or(*home / ".local/share");
    const fs::path cache = absoluteVariable("XDG_CACHE_HOME").value_or(*home / ".cache");
    return FontCacheFolders{{data / "fonts", *home / ".fonts"},
                            cache / "fontconfig",
                            cache / fs::path(programName) / "font-caches"};
}

bool fontCachesMayBeStale(const FontCacheFolders& folders) {
    bool anyFonts = false;
    for (const fs::path& folder : folders.fontFolders) anyFonts = anyFonts || isFolder(folder);
    // Decided before the stamp is looked at: without a font folder, a missing stamp must not cause
    // a build.
    if (!anyFonts) return false;
    const std::optional<fs::file_time_type> stamped = modified(folders.stamp);
    if (!stamped || !isFolder(folders.cacheFolder)) return true;
    if (changedAfter(folders.cacheFolder, *stamped)) return true;
    for (const fs::path& folder : folders.fontFolders) {
        // isFolder goes first because changedAfter reports a missing folder as changed; without
        // it, a user with only one of the font folders would get a build on each call.
        if (isFolder(folder) && changedAfter(folder, *stamped)) return true;
    }
    return false;
}

std::optional<std::string> refreshFontCaches(const FontCacheFolders& folders) {
    if (!fontCachesMayBeStale(folders)) return std::nullopt;
    std::string failure;
    const FontCacheModule* module = fontCacheModule(failure);
    if (module == nullptr) return "cannot update the font caches: " + failure;
    if (!module->buildFontCaches()) return std::string("cannot update the font caches: fontconfig failed");
    // Stamped after the build, so that the caches it wrote are older than the stamp.
    std::error_code error;
    // A failure here leaves the caches built but the stamp missing or old, so the next check asks
    // for a build again.
    if (!foundation::createDirectories(folders.stamp.parent_path(), error) ||
        !foundation::writeAtomically(folders.stamp, "", error)) {
        return "cannot note the font caches' update in '" + folders.stamp.string() + "': " + error.message();
    }
    return std::nullopt;
}

std::optional<std::string> refreshUserFontCaches(std::string_view programName) {
    const std::optional<FontCacheFolders> folders = fontCacheFoldersFromEnvironment(programName);
    if (!folders) return std::nullopt;
    return refreshFontCaches(*folders);
}

}  // namespace widgetkit
