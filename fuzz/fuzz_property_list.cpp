// Arbitrary bytes as an entitlements file: the property-list reader and the entitlements on top of it
// never crash, hang or recurse without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/PropertyList.h"
#include "WidgetKit/Sandbox/SandboxEntitlements.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = foundation::PropertyList::parse(text);
    const auto entitlements = widgetkit::SandboxEntitlements::fromPropertyList(text);
    // Entitlements come only from a document the reader takes whole.
    if (entitlements && !list) __builtin_trap();
    if (entitlements) {
        for (const auto& path : entitlements->homeRelativeReadOnlyPaths) {
            if (const auto subpath = widgetkit::homeRelativeSubpath(path)) {
                for (const auto& part : *subpath) {
                    if (part == "..") __builtin_trap();
                }
            }
        }
    }
    return 0;
}
