#include "WidgetKit/Host/FontCaches/FontCacheModule.h"

#include "UI/Text/FontConfiguration.h"

namespace {

bool buildFontCaches() {
    // The same configuration the extension draws with, so that the caches written are the ones it
    // looks for.
    FcConfig* config = ui::pango::newApplicationFontConfiguration();
    if (config == nullptr) return false;
    FcConfigDestroy(config);
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const widgetkit::FontCacheModule*
widgetkit_font_cache_module() {
    static const widgetkit::FontCacheModule module{&buildFontCaches};
    return &module;
}
