#include "UI/Text/FontConfiguration.h"

#include <mutex>

namespace ui::pango {
namespace {

// The folders of the system's own configuration, in its order, so that the same cache files are
// found and faces of equal rank sort the same. "xdg" folders are below $XDG_DATA_HOME and
// $XDG_CACHE_HOME (~/.local/share and ~/.cache by default); the sandbox lets the extension read
// all of them.
constexpr const char* kDocument = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
</fontconfig>
)";

}  // namespace

FcConfig* newApplicationFontConfiguration() {
    FcConfig* config = FcConfigCreate();
    if (config == nullptr) return nullptr;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kDocument), FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

void useApplicationFontConfiguration() {
    static std::once_flag once;
    std::call_once(once, [] {
        FcConfig* config = newApplicationFontConfiguration();
        if (config == nullptr) return;
        // Current from here on (fontconfig keeps a reference of its own); for the process's life.
        FcConfigSetCurrent(config);
        FcConfigDestroy(config);
    });
}

}  // namespace ui::pango
