/*
 * Builds a roff manual page and a bash completion script from the command table, and splits
 * plain-text section sources into the entries the page prints. Each result is one string assembled
 * from top to bottom, and nothing is kept between calls. For the page, text is escaped as it is
 * appended, and font changes and requests go around text that is already escaped. For the script,
 * the loops here write one shell case arm per command or option, and the fixed shell text around
 * them works out, at completion time, which command and option the cursor belongs to.
 */
#include "WidgetKit/Host/Commands/HostDocumentation.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace widgetkit {

namespace {

// MARK: Manual page

// Text for roff: a backslash written as \e; in a literal (a name, an option, a usage line) a hyphen
// as \-, so that it is the ASCII hyphen-minus a shell wants when the page is copied from.
std::string roff(std::string_view text, bool literal = false) {
    std::string escaped;
    // One pass over the input, so an inserted backslash is not escaped again: --out as a literal
    // gives \-\-out.
    for (const char c : text) {
        if (c == '\\') {
            escaped += "\\e";
        } else if (c == '-' && literal) {
            escaped += "\\-";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string literal(std::string_view text) {
    return roff(text, true);
}

// A line of running text: one that began with a dot or an apostrophe would be read as a request.
std::string textLine(std::string_view text) {
    const std::string escaped = roff(text);
    // The prefix is added after escaping, because roff() would turn the backslash of \& into
    // visible text. The text .profile comes out as \&.profile, and \& itself prints nothing.
    return (escaped.starts_with('.') || escaped.starts_with('\'') ? "\\&" : "") + escaped + '\n';
}

// Returns finished roff, not to be escaped again. An option family with the choices small and
// medium gives \fB\-\-family\fR \fIsmall\fR|\fImedium\fR; when there are choices, the value name
// is not shown.
std::string optionTag(const OptionSyntax& option) {
    std::string tag = "\\fB" + literal("--" + std::string(option.name)) + "\\fR";
    if (!option.takesValue()) return tag;
    tag += ' ';
    if (option.choices.empty()) return tag + "\\fI" + literal(option.valueName) + "\\fR";
    for (std::size_t i = 0; i < option.choices.size(); ++i) {
        if (i > 0) tag += '|';
        tag += "\\fI" + literal(option.choices[i]) + "\\fR";
    }
    return tag;
}

// The tag must be roff already, since it may hold font escapes or a request such as .B, while the
// text must be raw, since textLine escapes it. .TP takes the next line as its tag, so the tag must
// stay on one line.
std::string taggedParagraph(std::string_view tag, std::string_view text) {
    return ".TP\n" + std::string(tag) + '\n' + textLine(text);
}

std::string optionParagraphs(const std::vector<OptionSyntax>& options) {
    std::string text;
    for (const OptionSyntax& option : options) {
        text += taggedParagraph(optionTag(option), option.required ? std::string(option.help) + " (required)"
                                                                   : std::string(option.help));
    }
    return text;
}

// MARK: Completion

// A shell function name from the program's: letters, digits and underscores.
std::string functionName(std::string_view programName) {
    // The underscore also keeps the name valid when the program's begins with a digit. For
    // example, vexla-widget gives _vexla_widget.
    std::string name = "_";
    for (const char c : programName) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

// Words for `compgen -W`, inside double quotes: the table's names hold no quote, dollar or backslash.
std::string words(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& word : list) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

std::vector<std::string> optionWords(std::span<const OptionSyntax> options) {
    std::vector<std::string> list;
    for (const OptionSyntax& option : options) list.push_back("--" + std::string(option.name));
    return list;
}

// How the value of `option` is completed: its choices, files, folders, or nothing to offer.
std::string valueCompletion(const OptionSyntax& option) {
    // Choices are tested first, so they win even over a value name of FILE or DIR. The _files
    // answers lack the helper's prefix, because the program's name is not known here;
    // bashCompletion inserts it.
    if (!option.choices.empty()) {
        return "COMPREPLY=($(compgen -W \"" +
               words(std::vector<std::string>(option.choices.begin(), option.choices.end())) +
               "\" -- \"$cur\"))";
    }
    if (option.valueName == "FILE") return "_files -f";
    if (option.valueName == "DIR") return "_files -d";
    return "COMPREPLY=()";
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::vector<ManualEntry> manualEntriesFrom(std::string_view source, std::string_view prefix) {
    std::vector<ManualEntry> entries;
    std::vector<std::string> lines;
    // Closes the entry collected so far. With no lines held it does nothing, so runs of blank
    // lines add no empty entries.
    const auto finish = [&] {
        if (lines.empty()) return;
        ManualEntry entry;
        if (lines.size() > 1) entry.tag = lines.front();
        // Of three lines, the first is the tag and the other two are joined as the text. A single
        // line leaves the tag empty and is itself the text, hence the start at 0.
        for (std::size_t i = lines.size() > 1 ? 1 : 0; i < lines.size(); ++i) {
            if (!entry.text.empty()) entry.text += ' ';
            entry.text += lines[i];
        }
        entries.push_back(std::move(entry));
        lines.clear();
    };
    std::size_t start = 0;
    while (start <= source.size()) {
        // Without a final newline, end is source.size() and start moves one past it, which ends
        // the loop.
        const std::size_t end = std::min(source.find('\n', start), source.size());
        std::string_view line = source.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        start = end + 1;
        // A comment does not close the entry, so it may stand between a tag and its text. Only a #
        // in the first column counts.
        if (line.starts_with('#')) continue;
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            finish();
        } else {
            lines.push_back(replaced(std::string(line), "@prefix@", prefix));
        }
    }
    finish();
    return entries;
}

std::string manualPage(const ProgramDescription& program, std::span<const CommandSyntax> commands,
                       std::span<const OptionSyntax> globalOptions) {
    std::string upper(program.name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string name = literal(program.name);
    // The quotes keep an argument with spaces in one piece; the empty third argument is the date.
    std::string page = ".TH \"" + literal(upper) + "\" \"1\" \"\" \"" + name + ' ' +
                       literal(program.version) + "\" \"User Commands\"\n";
    page += ".SH NAME\n" + name + " \\- " + roff(program.summary) + '\n';
    // .RI alternates roman and italic and joins its arguments without spaces, so this prints
    // [options] with only the word in italics.
    page += ".SH SYNOPSIS\n.B " + name + "\n.I COMMAND\n.RI [ options ]\n.br\n.B " + name +
            " \\-\\-help\n.br\n.B " + name + " \\-\\-version\n";
    page += ".SH DESCRIPTION\n" + textLine(program.description);
    page += ".PP\n" + textLine("Each command prints its own options with COMMAND --help.");

    page += ".SH COMMANDS\n";
    for (const CommandSyntax& command : commands) {
        page += ".SS \"" + literal(usageLine(program.name, command)) + "\"\n" + textLine(command.summary);
        for (const OperandSyntax& operand : command.operands) {
            page += taggedParagraph("\\fI" + literal(operand.name) + "\\fR", operand.help);
        }
        page += optionParagraphs(command.options);
    }

    page += ".SH OPTIONS\n" + textLine("These go with every command.");
    page += optionParagraphs(std::vector<OptionSyntax>(globalOptions.begin(), globalOptions.end()));
    // These three tags are written by hand and do not pass through literal(), so their hyphens are
    // escaped here.
    page += taggedParagraph("\\fB\\-\\-help\\fR, \\fB\\-h\\fR",
                            "print the commands, or one command's usage and options, and exit");
    page += taggedParagraph("\\fB\\-\\-version\\fR", "print the version and exit");
    page += taggedParagraph("\\fB\\-\\-\\fR",
                            "end the options: every argument after it is an operand, even one that begins "
                            "with a dash");
    page +=
        ".PP\n" + textLine(
                      "A FILE of - is standard input where a command reads it and standard output where it "
                      "writes it.");

    page += ".SH \"EXIT STATUS\"\n";
    // The .B is a request and works only at the start of the tag's line.
    page += taggedParagraph(".B 0", "success");
    page += taggedParagraph(".B 1", "a runtime failure, its cause on standard error");
    page += taggedParagraph(".B 2", "a usage error, with the command's help to read on standard error");

    for (const ManualSection& section : program.sections) {
        page += ".SH \"" + literal(section.title) + "\"\n";
        for (const ManualEntry& entry : section.entries) {
            // .PP ends the hanging indent that an earlier .TP may have left.
            page += entry.tag.empty() ? ".PP\n" + textLine(entry.text)
                                      : taggedParagraph("\\fB" + literal(entry.tag) + "\\fR", entry.text);
        }
    }
    return page;
}

std::string bashCompletion(std::string_view programName, std::span<const CommandSyntax> commands,
                           std::span<const OptionSyntax> globalOptions) {
    const std::string function = functionName(programName);
    std::vector<std::string> commandNames;
    // A set, so an option shared by several commands appears once in the pattern. The options of
    // all commands are pooled because the scan that uses the pattern is still looking for the
    // command.
    std::set<std::string> valueOptions;
    for (const CommandSyntax& command : commands) {
        commandNames.emplace_back(command.name);
        for (const OptionSyntax& option : command.options) {
            if (option.takesValue()) valueOptions.insert("--" + std::string(option.name));
        }
    }
    for (const OptionSyntax& option : globalOptions) {
        if (option.takesValue()) valueOptions.insert("--" + std::string(option.name));
    }
    // The options that take a value, as one case pattern: the word after one is its value.
    std::string alternatives;
    for (const std::string& option : valueOptions) {
        if (!alternatives.empty()) alternatives += '|';
        alternatives += option;
    }
    // A COMMAND operand (`help COMMAND`) is completed with the commands, any other with files.
    const auto operandCompletion = [&](const CommandSyntax& command) {
        // Only the first operand decides. front() needs one to exist, so both loops that call this
        // skip commands without operands.
        if (command.operands.front().name == "COMMAND") {
            return "COMPREPLY=($(compgen -W \"" + words(commandNames) + "\" -- \"$cur\"))";
        }
        return function + "_files -f";
    };
    std::vector<std::string> general = optionWords(globalOptions);
    general.emplace_back("--help");

    std::string script = "# bash completion for " + std::string(programName) +
                         ", written from its command table as its --help and manual page are.\n\n";
    // The helper sees cur because bash makes a function's local variables visible to the functions
    // it calls. Splitting on newlines alone keeps a path with spaces as one reply, and compopt
    // lets readline quote the names and add a slash to folders.
    script += function +
              "_files()\n{\n"
              "    compopt -o filenames 2>/dev/null\n"
              "    local IFS=$'\\n'\n"
              "    COMPREPLY=($(compgen \"$1\" -- \"$cur\"))\n"
              "}\n\n";
    script += function + "()\n{\n";
    // For --family=sm the words are --family, = and sm, so prev moves back from = to --family. For
    // --family= the current word is = itself, so cur is emptied and prev is already right. Both
    // then look like the spaced form to the cases below.
    script +=
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev= at=$COMP_CWORD\n"
        "    (( at > 0 )) && prev=${COMP_WORDS[at-1]}\n"
        "    # Readline splits --name=value at the '='.\n"
        "    if [[ $cur == = ]]; then\n"
        "        cur=\n"
        "    elif [[ $prev == = ]] && (( at > 1 )); then\n"
        "        prev=${COMP_WORDS[at-2]}\n"
        "    fi\n\n";
    // Only words before the cursor are scanned. Once the command is found the loop runs on just to
    // notice a later --, so that test must precede the one that skips the remaining words.
    script +=
        "    # The command: the first word that is neither an option nor an option's value; and whether\n"
        "    # -- has ended the options.\n"
        "    local command= ended= j word before\n"
        "    for (( j = 1; j < at; j++ )); do\n"
        "        word=${COMP_WORDS[j]}\n"
        "        before=${COMP_WORDS[j-1]}\n"
        "        if [[ -z $ended && $word == -- ]]; then\n"
        "            ended=1\n"
        "            continue\n"
        "        fi\n"
        "        [[ -n $command ]] && continue\n"
        "        [[ -z $ended && ( $word == -* || $word == = ) ]] && continue\n";
    script += "        [[ -z $ended && $before == = ]] && continue\n";
    // An empty pattern would be a shell syntax error, so the line is left out when no option takes
    // a value. With it, small in --family small is stepped over, not taken for the command.
    if (!alternatives.empty()) {
        script += "        [[ -z $ended ]] && case $before in " + alternatives + ") continue ;; esac\n";
    }
    script +=
        "        command=$word\n"
        "    done\n\n";

    // Returns in either case, because all the cases after this depend on $command.
    script +=
        "    if [[ -z $command ]]; then\n"
        "        if [[ $cur == -* ]]; then\n"
        "            COMPREPLY=($(compgen -W \"" +
        words(general) + " --version\" -- \"$cur\"))\n" +
        "        else\n"
        "            COMPREPLY=($(compgen -W \"" +
        words(commandNames) + "\" -- \"$cur\"))\n" +
        "        fi\n"
        "        return\n"
        "    fi\n\n";

    // Must come before the option cases: after -- a previous word such as --out, or a dash at the
    // start of cur, no longer means an option.
    script +=
        "    # Past --, only operands.\n"
        "    if [[ -n $ended ]]; then\n"
        "        case $command in\n";
    for (const CommandSyntax& command : commands) {
        if (!command.operands.empty()) {
            script +=
                "            " + std::string(command.name) + ") " + operandCompletion(command) + " ;;\n";
        }
    }
    script +=
        "            *) COMPREPLY=() ;;\n"
        "        esac\n"
        "        return\n"
        "    fi\n\n";

    // The key joins command and option, as in render:--family, so one option name can offer
    // different values in different commands. Each arm returns, which keeps a value from being
    // completed as an option or operand.
    script +=
        "    # An option's value.\n"
        "    case $command:$prev in\n";
    for (const CommandSyntax& command : commands) {
        for (const OptionSyntax& option : command.options) {
            if (!option.takesValue()) continue;
            std::string completion = valueCompletion(option);
            // Makes _files -f into a call of the helper, such as _vexla_widget_files -f.
            if (completion.starts_with("_files")) completion.insert(0, function);
            script += "        " + std::string(command.name) + ":--" + std::string(option.name) + ") " +
                      completion + "; return ;;\n";
        }
    }
    script += "    esac\n\n";

    script +=
        "    if [[ $cur == -* ]]; then\n"
        "        local options=\n"
        "        case $command in\n";
    for (const CommandSyntax& command : commands) {
        script += "            " + std::string(command.name) + ") options=\"" +
                  words(optionWords(command.options)) + "\" ;;\n";
    }
    // The command's own options come first, then the global ones and --help.
    script +=
        "        esac\n"
        "        COMPREPLY=($(compgen -W \"$options " +
        words(general) +
        "\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n\n";

    script += "    case $command in\n";
    for (const CommandSyntax& command : commands) {
        if (!command.operands.empty()) {
            script += "        " + std::string(command.name) + ") " + operandCompletion(command) + " ;;\n";
        }
    }
    script +=
        "        *) COMPREPLY=() ;;\n"
        "    esac\n"
        "}\n\n";
    // Bound to the program's real name, not the underscored form used for the function.
    script += "complete -F " + function + ' ' + std::string(programName) + '\n';
    return script;
}

}  // namespace widgetkit
