#pragma once

#include <optional>
#include <string_view>

#include "WidgetKit/Sandbox/SandboxEntitlements.h"

namespace widgetkit {

// The entitlements property list the build signed into this program (CMake's sign_entitlements);
// absent for a program built without any. Nothing read at run time takes their place.
std::optional<std::string_view> signedEntitlementsText();

// What the sandbox obeys, from a signed text: absent text, no sandbox (an unsigned program runs
// unconfined, as on the home platform); a text that cannot be understood confines without any
// exception, never with more access.
SandboxEntitlements obeyedEntitlements(std::optional<std::string_view> signedText);

// obeyedEntitlements of this program's own signed text.
SandboxEntitlements signedEntitlements();

}  // namespace widgetkit
