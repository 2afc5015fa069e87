#pragma once

#include <filesystem>
#include <functional>
#include <span>

#include "Foundation/FileIO.h"

namespace ui {

// Where encoded output goes: called with consecutive chunks, returns false to give up.
using ByteSink = foundation::ByteSink;

// Writes everything to an already open descriptor (retrying short writes); never closes it,
// so a host can open its outputs before it confines itself.
ByteSink fileDescriptorSink(int fd);

// Runs `produce` with a sink into a temporary file beside `path` and renames it over `path`
// only when `produce` succeeded, so a failed render never leaves a half-written file.
bool writeFileAtomically(const std::filesystem::path& path,
                         const std::function<bool(const ByteSink&)>& produce);

}  // namespace ui
