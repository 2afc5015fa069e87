#include "WidgetKit/Host/HostInputs.h"

#include <filesystem>
#include <utility>

#include "Foundation/FileIO.h"

namespace widgetkit {

namespace {

HostInputFile readInput(std::string_view path) {
    HostInputFile input;
    input.contents = foundation::readWholeFile(std::filesystem::path(path), input.error);
    return input;
}

}  // namespace

HostInputFile HostInputs::file(std::string_view path) const {
    if (const auto found = files.find(path); found != files.end()) {
        return found->second;
    }
    return readInput(path);
}

HostInputs readInputs(const ParsedArguments& command) {
    HostInputs inputs;
    if (const auto file = command.value("snapshot"); file && !file->empty()) {
        inputs.files.emplace(*file, readInput(*file));
    }
    return inputs;
}

}  // namespace widgetkit
