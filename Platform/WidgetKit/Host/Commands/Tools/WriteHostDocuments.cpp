// Writes the host's manual page or its bash completion to a file, from the command table the
// program's --help reads. Run by the build, so that what is installed never falls behind the table:
//
//     write-host-documents manual FILE NAME VERSION SUMMARY DESCRIPTION PREFIX [TITLE=SOURCE...]
//     write-host-documents completion FILE NAME
//
// Each TITLE=SOURCE adds a section (FILES, ENVIRONMENT, EXAMPLES) from a source in the form
// manualEntriesFrom reads, its @prefix@ the installation prefix.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Foundation/FileIO.h"
#include "WidgetKit/Host/Commands/CommandDispatcher.h"
#include "WidgetKit/Host/Commands/HostDocumentation.h"

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s manual FILE NAME VERSION SUMMARY DESCRIPTION PREFIX [TITLE=SOURCE...]\n"
                 "       %s completion FILE NAME\n",
                 program, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
    const char* program = argc > 0 ? arguments[0] : "write-host-documents";
    if (argc < 4) return usage(program);
    const std::string_view kind(arguments[1]);
    const std::filesystem::path file(arguments[2]);
    const std::string_view name(arguments[3]);
    std::string text;
    if (kind == "manual" && argc >= 8) {
        widgetkit::ProgramDescription description{name, arguments[4], arguments[5], arguments[6]};
        const std::string_view prefix(arguments[7]);
        for (const char* section : arguments.subspan(8)) {
            const std::string_view pair(section);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos || equals == 0) return usage(program);
            const std::filesystem::path source(pair.substr(equals + 1));
            std::error_code error;
            const std::optional<std::string> content = foundation::readWholeFile(source, error);
            if (!content) {
                std::fprintf(stderr, "%s: cannot read '%s': %s\n", program, source.c_str(),
                             error.message().c_str());
                return 1;
            }
            description.sections.push_back(
                {std::string(pair.substr(0, equals)), widgetkit::manualEntriesFrom(*content, prefix)});
        }
        text = widgetkit::manualPage(description, widgetkit::hostCommandSyntaxes(),
                                     widgetkit::hostGlobalOptions());
    } else if (kind == "completion" && argc == 4) {
        text =
            widgetkit::bashCompletion(name, widgetkit::hostCommandSyntaxes(), widgetkit::hostGlobalOptions());
    } else {
        return usage(program);
    }
    // Replaced in one step, so that an interrupted build never installs half a page.
    std::error_code error;
    if (!foundation::writeAtomically(file, text, error)) {
        std::fprintf(stderr, "%s: cannot write '%s': %s\n", program, file.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}
