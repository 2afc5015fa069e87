#include "UI/Text/FontConfiguration.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "UI/Font.h"

namespace ui::pango {
namespace {

// The folders of the system's own configuration, in its order, so that the same cache files are
// found and faces of equal rank sort the same. "xdg" folders are below $XDG_DATA_HOME and
// $XDG_CACHE_HOME (~/.local/share and ~/.cache by default); the sandbox lets the extension read
// all of them.
constexpr std::string_view kFolders = R"(  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
)";

// A design's first family asked for alone gets the design's fallbacks, bound as strongly as in
// the list. Pango asks for a face's family alone when it works out the face's metrics; with the
// fallbacks added that request is the one the list made, and Pango reuses its sorted fonts
// instead of having fontconfig sort them all again.
std::string fallbackRule(std::string_view list) {
    const std::vector<std::string_view> families = familyNames(list);
    if (families.size() < 2) return {};
    std::string rule = "  <match target=\"pattern\">\n    <test qual=\"all\" name=\"family\"><string>";
    rule += families.front();
    rule += "</string></test>\n    <edit name=\"family\" mode=\"append\" binding=\"strong\">";
    for (std::size_t i = 1; i < families.size(); ++i) {
        rule += "<string>";
        rule += families[i];
        rule += "</string>";
    }
    rule += "</edit>\n  </match>\n";
    return rule;
}

std::string document() {
    std::string text = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    text += kFolders;
    for (const Font::Design design :
         {Font::Design::standard, Font::Design::rounded, Font::Design::monospaced, Font::Design::serif}) {
        text += fallbackRule(Font::familyList(design));
    }
    text += "</fontconfig>\n";
    return text;
}

}  // namespace

std::vector<std::string_view> familyNames(std::string_view list) {
    std::vector<std::string_view> names;
    while (true) {
        const std::size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
        name.remove_suffix(name.size() - (name.find_last_not_of(' ') + 1));
        if (!name.empty()) names.push_back(name);
        if (comma == std::string_view::npos) return names;
        list.remove_prefix(comma + 1);
    }
}

FcConfig* newApplicationFontConfiguration() {
    FcConfig* config = FcConfigCreate();
    if (config == nullptr) return nullptr;
    const std::string text = document();
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue) ||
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
