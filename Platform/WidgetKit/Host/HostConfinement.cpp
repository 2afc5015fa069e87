#include "WidgetKit/Host/HostConfinement.h"

#include "Foundation/FileIO.h"
#include "Foundation/ProtectedLinks.h"
#include "WidgetKit/Sandbox/SandboxStartup.h"

namespace widgetkit {

SandboxOutput sandboxOutput(const ParsedArguments& command, const std::filesystem::path& workingFolder) {
    SandboxOutput output;
    for (const std::string_view option : {"out", "layout"}) {
        const auto file = command.value(option);
        if (!file || file->empty() || *file == "-") continue;
        const std::filesystem::path target = (workingFolder / *file).lexically_normal();
        output.folders.push_back(target.has_filename() ? target.parent_path() : target);
    }
    if (const auto folder = command.value("out-dir"); folder && !folder->empty()) {
        const std::filesystem::path target = (workingFolder / *folder).lexically_normal();
        foundation::createDirectories(target);
        output.folders.push_back(target);
    }
    return output;
}

std::optional<std::filesystem::path> forbiddenOutputLink(const ParsedArguments& command) {
    for (const std::string_view option : {"out", "layout", "out-dir"}) {
        const auto value = command.value(option);
        if (!value || value->empty() || *value == "-") continue;
        // A file is replaced by a rename, never written through a link; only its folder is followed.
        const std::filesystem::path path(*value);
        const std::filesystem::path followed =
            option == "out-dir" ? path : (path.has_parent_path() ? path.parent_path() : ".");
        if (const auto forbidden = foundation::forbiddenLinkOnPath(followed)) return forbidden->link;
    }
    return std::nullopt;
}

SandboxOutcome confineHostProcess(const ParsedArguments& command) {
    std::error_code error;
    const auto workingFolder = std::filesystem::current_path(error);
    const SandboxOutput output = error ? SandboxOutput{} : sandboxOutput(command, workingFolder);
    return enterSandboxOfThisExecutable(output);
}

}  // namespace widgetkit
