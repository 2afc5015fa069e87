#pragma once

#include <fontconfig/fontconfig.h>

#include <string_view>
#include <vector>

namespace ui::pango {

// The families of a fontconfig family list ("Inter, DejaVu Sans"), without the blanks around them.
std::vector<std::string_view> familyNames(std::string_view list);

// A fontconfig configuration of the application's own: the standard font folders and their caches
// and none of the system's rule files. Faces are chosen by the family lists text asks for
// (ResolvedFont::family), which name every face the widget uses, so the system's rules (aliases,
// hinting and language preferences) have nothing to add but the time it takes to parse them. Its
// one kind of rule gives a design's first family, asked for alone, the rest of the design's list.
// Nothing when fontconfig cannot build it. The caller owns the result.
FcConfig* newApplicationFontConfiguration();

// Makes an application configuration fontconfig's current one, once per process and before any
// Pango font map starts: fontconfig would otherwise load the system's on first use.
void useApplicationFontConfiguration();

}  // namespace ui::pango
