#include "WidgetKit/Sandbox/SignedEntitlements.h"

#include <cstddef>

#include "Foundation/EmbeddedFile.h"

// Defined by the source sign_entitlements generates; a program built without one has none.
extern "C" __attribute__((weak)) const char* widgetkit_signed_entitlements(std::size_t* size);

namespace widgetkit {

std::optional<std::string_view> signedEntitlementsText() {
    return foundation::embeddedFile(widgetkit_signed_entitlements);
}

SandboxEntitlements obeyedEntitlements(std::optional<std::string_view> signedText) {
    if (!signedText) return SandboxEntitlements{};
    return SandboxEntitlements::fromPropertyList(*signedText).value_or(SandboxEntitlements{true, {}});
}

SandboxEntitlements signedEntitlements() {
    return obeyedEntitlements(signedEntitlementsText());
}

}  // namespace widgetkit
