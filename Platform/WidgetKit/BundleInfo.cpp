#include "WidgetKit/BundleInfo.h"

#include <algorithm>
#include <cstddef>

#include "Foundation/EmbeddedFile.h"

#include "Foundation/PropertyList.h"

// Defined by the source embed_bundle_info generates; a program built without one has none.
extern "C" __attribute__((weak)) const char* widgetkit_bundle_info(std::size_t* size);

namespace widgetkit {

std::optional<std::string_view> bundleInfoText() {
    return foundation::embeddedFile(widgetkit_bundle_info);
}

std::vector<std::string> declaredURLSchemes(std::string_view infoText) {
    std::vector<std::string> schemes;
    const auto info = foundation::PropertyList::parse(infoText);
    if (!info) return schemes;
    const auto types = info->valueForKey("CFBundleURLTypes");
    const auto typeList = types ? types->arrayValue() : std::nullopt;
    if (!typeList) return schemes;
    for (const foundation::PropertyList& type : *typeList) {
        const auto names = type.valueForKey("CFBundleURLSchemes");
        const auto nameList = names ? names->arrayValue() : std::nullopt;
        if (!nameList) continue;
        for (const foundation::PropertyList& name : *nameList) {
            std::optional<std::string> scheme = name.stringValue();
            if (!scheme || scheme->empty()) continue;
            std::transform(scheme->begin(), scheme->end(), scheme->begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
            if (std::find(schemes.begin(), schemes.end(), *scheme) == schemes.end()) {
                schemes.push_back(std::move(*scheme));
            }
        }
    }
    return schemes;
}

std::vector<std::string> bundleURLSchemes() {
    const std::optional<std::string_view> text = bundleInfoText();
    return text ? declaredURLSchemes(*text) : std::vector<std::string>{};
}

}  // namespace widgetkit
