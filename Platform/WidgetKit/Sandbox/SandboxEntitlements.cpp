#include "WidgetKit/Sandbox/SandboxEntitlements.h"

#include <utility>

#include "Foundation/PropertyList.h"

namespace widgetkit {

std::optional<SandboxEntitlements> SandboxEntitlements::fromPropertyList(std::string_view xml) {
    const auto list = foundation::PropertyList::parse(xml);
    if (!list || !list->dictionaryValue()) return std::nullopt;
    SandboxEntitlements entitlements;
    if (const auto sandbox = list->valueForKey(kAppSandboxEntitlement)) {
        const auto flag = sandbox->boolValue();
        if (!flag) return std::nullopt;
        entitlements.appSandbox = *flag;
    }
    if (const auto paths = list->valueForKey(kHomeRelativeReadOnlyEntitlement)) {
        const auto items = paths->arrayValue();
        if (!items) return std::nullopt;
        for (const auto& item : *items) {
            auto path = item.stringValue();
            if (!path) return std::nullopt;
            entitlements.homeRelativeReadOnlyPaths.push_back(std::move(*path));
        }
    }
    return entitlements;
}

std::optional<std::filesystem::path> homeRelativeSubpath(std::string_view entitlementPath) {
    if (!entitlementPath.starts_with('/')) return std::nullopt;
    std::filesystem::path subpath;
    for (const auto& part : std::filesystem::path(entitlementPath).relative_path()) {
        if (part == "..") return std::nullopt;
        if (part.empty() || part == ".") continue;
        subpath /= part;
    }
    return subpath;
}

std::vector<std::filesystem::path> honouredHomeExceptions(const SandboxEntitlements& entitlements) {
    std::vector<std::filesystem::path> subpaths;
    for (const std::string& path : entitlements.homeRelativeReadOnlyPaths) {
        if (auto subpath = homeRelativeSubpath(path); subpath && !subpath->empty()) {
            subpaths.push_back(std::move(*subpath));
        }
    }
    return subpaths;
}

}  // namespace widgetkit
