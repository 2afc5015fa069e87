/*
 * Writes finished pictures and layouts to files or standard output and words the failures for the
 * user. writePictureFiles serves a single rendering and ends in a HostStatus, having reported any
 * failure through the context. replacePicture instead returns its message and leaves the reporting
 * to the caller. Both write through foundation::writeAllOrNone and share writeFailureMessage.
 */
#include "WidgetKit/Host/Commands/CommandOutputs.h"

#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "Foundation/ProtectedLinks.h"
#include "WidgetKit/Host/Commands/HostInputs.h"
#include "WidgetKit/Host/Commands/OutputLinks.h"

namespace widgetkit {

HostStatus writePictureFiles(const CommandContext& context, const PictureFiles& files,
                             const std::string& picture, const std::optional<std::string>& layout) {
    // Tested before anything is written, so a missing layout leaves no picture behind; it also
    // makes the later uses of *layout valid.
    if (files.layout && !layout) {
        return context.runtimeError("the extension gave no layout");
    }
    const bool pictureToOutput = files.picture == kStandardStream;
    std::vector<foundation::FileContent> contents;
    if (!pictureToOutput) {
        contents.push_back({files.picture, picture});
    }
    if (files.layout && *files.layout != kStandardStream) {
        contents.push_back({*files.layout, *layout});
    }
    // Picture and layout go in one call, so that a failure of the second also holds back the
    // first. The list has no entries when nothing is meant for a file.
    if (const auto failure = foundation::writeAllOrNone(contents)) {
        return context.runtimeError(writeFailureMessage(*failure));
    }
    // Standard output last, once the files are in place: a reader that goes away leaves them whole.
    if (pictureToOutput) {
        // The picture's bytes go out as they are, whereas print below adds a line break, which
        // suits the layout's text.
        if (const std::error_code error = context.output().write(picture)) {
            return context.runtimeError("cannot write the output: " + error.message());
        }
    }
    // An absent layout path compares unequal to the stream name, so without a requested layout
    // this is skipped.
    if (files.layout == kStandardStream) {
        return context.print(*layout);
    }
    return HostStatus::success;
}

std::variant<foundation::OpenedFolder, std::string> openOutputFolder(const std::filesystem::path& folder) {
    foundation::OpenedFolder::Result opened =
        foundation::OpenedFolder::open(folder, foundation::MissingFolders::make);
    if (auto* made = std::get_if<foundation::OpenedFolder>(&opened)) return std::move(*made);
    const auto& failure = std::get<foundation::FolderOpenFailure>(opened);
    // A refused link is named itself, since it may be a folder further up the path than the one
    // asked for.
    if (failure.error == foundation::ProtectedLinkError::forbidden) return refusedLinkMessage(failure.link);
    return "cannot make the folder '" + folder.string() + "': " + failure.error.message();
}

std::string writeFailureMessage(const foundation::FileWriteFailure& failure) {
    if (failure.error == foundation::ProtectedLinkError::forbidden) return refusedLinkMessage(failure.link);
    return "cannot write '" + failure.path.string() + "': " + failure.error.message();
}

std::optional<std::string> replacePicture(const std::filesystem::path& folder,
                                          const std::filesystem::path& name, const std::string& picture) {
    std::variant<foundation::OpenedFolder, std::string> opened = openOutputFolder(folder);
    if (const auto* message = std::get_if<std::string>(&opened)) return *message;
    // The path serves the message as well, while the opened folder goes along so that the write
    // uses the folder just opened.
    const foundation::FileContent file{folder / name, picture, std::get<foundation::OpenedFolder>(opened)};
    if (const auto failure = foundation::writeAllOrNone(std::span(&file, 1))) {
        return writeFailureMessage(*failure);
    }
    return std::nullopt;
}

}  // namespace widgetkit
