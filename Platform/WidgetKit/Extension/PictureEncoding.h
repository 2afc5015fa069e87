#pragma once

#include <optional>
#include <string>

#include "UI/Accessibility.h"
#include "UI/DisplayList.h"
#include "UI/RenderFormat.h"
#include "UI/RenderOptions.h"

namespace widgetkit {

// The picture's file content in the format; absent when it cannot be encoded. Made whole in memory,
// so that the host gets it in one reply and replaces its file in one step.
// `text` titles and describes the picture where the format carries such text (SVG).
std::optional<std::string> encodedPicture(const ui::DisplayList& list, const ui::RenderOptions& options,
                                          ui::OutputFormat format, const ui::DocumentText& text = {});

}  // namespace widgetkit
