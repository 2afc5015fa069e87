#include "WidgetKit/SandboxStartup.h"

#include "Foundation/FileIO.h"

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

std::optional<std::filesystem::path> executableFolder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.is_absolute()) return std::nullopt;
    return executable.parent_path();
}

SandboxOutcome confineHostProcess(const ParsedArguments& command) {
    std::error_code error;
    const auto workingFolder = std::filesystem::current_path(error);
    const SandboxOutput output = error ? SandboxOutput{} : sandboxOutput(command, workingFolder);
    const auto folder = executableFolder();
    if (!folder) return {SandboxStatus{}, "sandbox not in force: the executable's folder is unknown"};
    return enterSandbox(*folder, output);
}

}  // namespace widgetkit
