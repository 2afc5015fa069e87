#pragma once

#include <optional>
#include <string>

#include "UI/DisplayList.h"
#include "UI/RenderFormat.h"
#include "UI/RenderOptions.h"

namespace widgetkit {

// The picture's file content in the format; absent when it cannot be encoded. Made whole in memory,
// so that the host gets it in one reply and replaces its file in one step.
std::optional<std::string> encodedPicture(const ui::DisplayList& list, const ui::RenderOptions& options,
                                          ui::OutputFormat format);

}  // namespace widgetkit
