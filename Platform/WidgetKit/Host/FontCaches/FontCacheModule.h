#pragma once

// The font cache module: fontconfig alone, loaded only when the user's font caches are to be brought
// up to date, so that the host itself links no font library. Its one export is the entry below,
// answering this table.

namespace widgetkit {

struct FontCacheModule {
    // Builds the application's font configuration (the drawing back end's), which reads every
    // font folder's cache and writes the caches that are missing or stale. False when fontconfig
    // could not build it.
    bool (*buildFontCaches)();
};

inline constexpr const char* kFontCacheModuleFile = "libwidgetkit-font-caches.so";
// extern "C" const widgetkit::FontCacheModule* widgetkit_font_cache_module();
inline constexpr const char* kFontCacheModuleEntry = "widgetkit_font_cache_module";

}  // namespace widgetkit
