#pragma once

// What the rendering commands write: pictures and layouts, made whole by the extension.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "Foundation/AllOrNoneWrite.h"
#include "Foundation/OpenedFolder.h"

#include "UI/RenderFormat.h"
#include "WidgetKit/Host/Commands/CommandContext.h"

namespace widgetkit {

// Where `render` writes: the picture in its format and, when asked, the laid-out tree as JSON (either
// "-" for standard output, never both).
struct PictureFiles {
    std::string picture;
    ui::OutputFormat format;
    std::optional<std::string> layout;
};

// The picture and layout, made whole by the extension, written all or none: a failure leaves each
// file as it was. A layout for standard output is printed once the files are written.
HostStatus writePictureFiles(const CommandContext& context, const PictureFiles& files,
                             const std::string& picture, const std::optional<std::string>& layout);

// An output folder, opened (and made when missing) without following a link another user planted
// on the way; else what to tell the user: the refused link, or the system's reason.
std::variant<foundation::OpenedFolder, std::string> openOutputFolder(const std::filesystem::path& folder);

// What to tell the user of a file that was not written.
std::string writeFailureMessage(const foundation::FileWriteFailure& failure);

// One picture of an instance, `name` in `folder`, replaced in one step. The folder is opened afresh
// for it (made when missing), so the picture goes where the folder's path leads now and never through
// a link swapped in since the last one. Absent when written; else what to tell the user.
std::optional<std::string> replacePicture(const std::filesystem::path& folder,
                                          const std::filesystem::path& name, const std::string& picture);

}  // namespace widgetkit
