#pragma once

// The host's manual page and its bash completion, written from the command table that --help reads,
// so that the three never disagree about a command or an option.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "WidgetKit/Host/Commands/HostArguments.h"

namespace widgetkit {

// One entry of a manual page's section: a tagged paragraph, or a plain one when the tag is empty.
struct ManualEntry {
    std::string tag;  // a path, a variable, a command line: set as written
    std::string text;
};

// A section the table knows nothing of: FILES, ENVIRONMENT, EXAMPLES.
struct ManualSection {
    std::string title;
    std::vector<ManualEntry> entries;
};

// What the table does not say about the program.
struct ProgramDescription {
    std::string_view name;                     // the installed executable's name
    std::string_view version;                  // as --version prints it
    std::string_view summary;                  // the NAME line after "name - ", lower case, no full stop
    std::string_view description;              // the DESCRIPTION paragraph
    std::vector<ManualSection> sections = {};  // after EXIT STATUS, in this order
};

// The entries of a section's source: entries separated by blank lines, the first line of each its
// tag, the lines after it its text (joined with spaces); an entry of one line is a plain paragraph.
// Lines that begin with '#' are comments. Every "@prefix@" becomes `prefix`.
std::vector<ManualEntry> manualEntriesFrom(std::string_view source, std::string_view prefix);

// A section 1 manual page in man(7) form: name, synopsis, description, every command with its usage
// line, summary and options, the options of every command, exit statuses, then the sections given.
std::string manualPage(const ProgramDescription& program, std::span<const CommandSyntax> commands,
                       std::span<const OptionSyntax> globalOptions);

// A bash completion script for `programName`: commands, each command's options, the choices of an
// option's value, files for FILE values and operands, folders for DIR values. It needs nothing but
// bash itself (not the bash-completion package's helpers).
std::string bashCompletion(std::string_view programName, std::span<const CommandSyntax> commands,
                           std::span<const OptionSyntax> globalOptions);

}  // namespace widgetkit
