#pragma once

// The user's font caches, brought up to date by the host before it starts an extension. The confined
// extension may write nowhere: fonts the user added (~/.local/share/fonts) without a cache would
// make fontconfig scan them on every render, and complain that it has no writable cache folder.
// The host may write, so it builds the caches first, with the configuration the extension uses.
// The check costs a few stat calls; the build, which loads fontconfig from a module, runs only
// when a font folder changed since the last one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgetkit {

// Where the caches' inputs and outputs are, as fontconfig finds them from the environment the
// extension inherits.
struct FontCacheFolders {
    std::vector<std::filesystem::path> fontFolders;  // $XDG_DATA_HOME/fonts, ~/.fonts
    std::filesystem::path cacheFolder;               // $XDG_CACHE_HOME/fontconfig
    std::filesystem::path stamp;                     // $XDG_CACHE_HOME/<program>/font-caches
};

// The folders for `programName`, from HOME, XDG_DATA_HOME and XDG_CACHE_HOME (a relative XDG
// folder is ignored, as fontconfig does); absent without a HOME, where fontconfig has no user
// folders either.
std::optional<FontCacheFolders> fontCacheFoldersFromEnvironment(std::string_view programName);

// Whether the caches may be behind the fonts: some font folder exists, and no build has been
// stamped, the cache folder is gone, or a font folder, one of its folders or the cache folder
// changed after the stamp.
bool fontCachesMayBeStale(const FontCacheFolders& folders);

// Builds the caches when they may be stale and stamps the build. The reason when it could not;
// absent when there was nothing to do or the build succeeded.
std::optional<std::string> refreshFontCaches(const FontCacheFolders& folders);

// refreshFontCaches for this environment's folders. Call before starting an extension.
std::optional<std::string> refreshUserFontCaches(std::string_view programName);

}  // namespace widgetkit
