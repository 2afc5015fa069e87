#pragma once

#include <string>
#include <string_view>

#include "UI/Accessibility.h"

namespace ui::drawing {

// `text` escaped as XML character data: markup characters as entities, characters XML does not
// allow (most C0 controls, U+FFFE, U+FFFF) and ill-formed UTF-8 as U+FFFD.
std::string xmlEscaped(std::string_view text);

// An SVG document with <title> and <desc> (those present) right after its root start tag, where
// readers look for them. The document unchanged when it has no root element.
std::string withDocumentText(std::string_view svg, const DocumentText& text);

}  // namespace ui::drawing
