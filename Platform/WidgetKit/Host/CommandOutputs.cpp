#include "WidgetKit/Host/CommandOutputs.h"

#include <span>
#include <system_error>
#include <vector>

#include "Foundation/AllOrNoneWrite.h"
#include "Foundation/FileIO.h"
#include "UI/Renderer.h"
#include "WidgetKit/Host/HostInputs.h"

namespace widgetkit {

std::optional<std::string> encodedPicture(const ui::DisplayList& list, const ui::RenderOptions& options,
                                          ui::OutputFormat format) {
    std::string bytes;
    const bool encoded =
        ui::writeRendering(list, options, format, [&bytes](std::span<const unsigned char> chunk) {
            bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return true;
        });
    if (!encoded) {
        return std::nullopt;
    }
    return bytes;
}

HostStatus writePictureFiles(const CommandContext& context, const PictureFiles& files,
                             const std::string& picture, const std::optional<std::string>& layout) {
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
    if (const auto failure = foundation::writeAllOrNone(contents)) {
        return context.runtimeError("cannot write '" + failure->path.string() +
                                    "': " + failure->error.message());
    }
    // Standard output last, once the files are in place: a reader that goes away leaves them whole.
    if (pictureToOutput) {
        if (const std::error_code error = context.output().write(picture)) {
            return context.runtimeError("cannot write the output: " + error.message());
        }
    }
    if (files.layout == kStandardStream) {
        return context.print(*layout);
    }
    return HostStatus::success;
}

HostStatus replacePicture(const CommandContext& context, const std::filesystem::path& file,
                          const std::string& picture) {
    if (std::error_code error; !foundation::writeAtomically(file, picture, error)) {
        return context.runtimeError("cannot write '" + file.string() + "': " + error.message());
    }
    return HostStatus::success;
}

}  // namespace widgetkit
