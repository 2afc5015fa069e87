#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "WidgetKit/Host/Commands/HostArguments.h"

namespace widgetkit {

// The name that stands for standard input where a command reads a file, and for standard output
// where it writes one.
inline constexpr std::string_view kStandardStream = "-";

// Files a command reads that the sandbox will not let it open (`render --snapshot FILE`): main() reads
// them before it confines the process, keyed by the path as given; absent content is a failed read.
// A command reads a file itself when it is not here.
struct HostInputFile {
    std::optional<std::string> contents;
    std::error_code error;  // why contents is absent
};

struct HostInputs {
    std::map<std::string, HostInputFile, std::less<>> files;

    // The file as read before confinement, else read now; "-" is standard input, read to its end.
    [[nodiscard]] HostInputFile file(std::string_view path) const;
};

// The files the command reads, read now (before confinement).
HostInputs readInputs(const ParsedArguments& command);

}  // namespace widgetkit
