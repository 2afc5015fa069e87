#pragma once

#include <string>
#include <string_view>

#include "UI/Geometry.h"

namespace ui::cairo {

// The attributes of a Cairo link tag for a PDF link annotation over `rect` (device space of the
// page) to `uri`, in Cairo's attribute syntax and read the same in every numeric locale.
std::string pdfLinkAttributes(const Rect& rect, std::string_view uri);

}  // namespace ui::cairo
