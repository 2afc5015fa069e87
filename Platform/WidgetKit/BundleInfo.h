#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgetkit {

// The bundle's information property list, built into the program (CMake's embed_bundle_info), as
// the home platform reads it from the bundle; absent for a program built without one.
std::optional<std::string_view> bundleInfoText();

// The URL schemes an information property list declares (CFBundleURLTypes, each type's
// CFBundleURLSchemes), in lower case, once each: the application opens them, so the widget's links
// may use them. None for a list that cannot be understood.
std::vector<std::string> declaredURLSchemes(std::string_view infoText);

// declaredURLSchemes of this program's own bundle.
std::vector<std::string> bundleURLSchemes();

}  // namespace widgetkit
