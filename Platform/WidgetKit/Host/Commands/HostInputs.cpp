/*
 * Reads a command's input files whole, either ahead of time or on demand. readInputs has to run
 * before the process is confined and stores what it reads by path; file() answers from that store
 * and reads the path itself only when it has no entry.
 */
#include "WidgetKit/Host/Commands/HostInputs.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <utility>

#include <unistd.h>

#include "Foundation/FileIO.h"

namespace widgetkit {

namespace {

// Standard input to its end, within the limit a file has: a pipe gives no size up front.
HostInputFile readStandardInput() {
    HostInputFile input;
    std::string contents;
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            input.error = std::error_code(errno, std::generic_category());
            return input;
        }
        if (got == 0) break;
        contents.append(buffer.data(), static_cast<std::size_t>(got));
        // Checked after appending, so input of exactly the limit is accepted and at most one
        // buffer beyond it is held. The partial text is dropped, leaving contents absent.
        if (contents.size() > foundation::kMaximumWholeFileSize) {
            input.error = std::make_error_code(std::errc::file_too_large);
            return input;
        }
    }
    input.contents = std::move(contents);
    return input;
}

HostInputFile readInput(std::string_view path) {
    if (path == kStandardStream) return readStandardInput();
    HostInputFile input;
    input.contents = foundation::readWholeFile(std::filesystem::path(path), input.error);
    return input;
}

}  // namespace

HostInputFile HostInputs::file(std::string_view path) const {
    // A stored failure is returned as it is, with no second attempt.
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
