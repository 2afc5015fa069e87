#include "WidgetKit/Host.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <variant>

#include "WidgetKit/SandboxStartup.h"

namespace widgetkit {

namespace {

OptionSyntax kindOption() {
    return {"kind", "KIND", {}, "the widget of the bundle to ask (default: the first)"};
}
OptionSyntax familyOption() {
    return {"family", "FAMILY", {"small", "medium"}, "the size asked for (default small)"};
}
OptionSyntax previewOption() {
    return {"preview", {}, {}, "ask as the widget gallery does"};
}

std::vector<Host::Command> makeCommands() {
    std::vector<Host::Command> commands{
        {{"describe",
          "Print the widget's kind, display name, description and families as JSON.",
          {kindOption()}},
         &Host::describe},
        {{"placeholder",
          "Ask the provider for a placeholder entry and print it as JSON.",
          {familyOption(), previewOption(), kindOption()}},
         &Host::placeholder},
        {{"snapshot",
          "Ask the provider for a snapshot entry and print it as JSON.",
          {familyOption(), previewOption(), kindOption()}},
         &Host::snapshot},
        {{"timeline",
          "Ask the provider for a timeline and print it as JSON.",
          {familyOption(), previewOption(), kindOption()}},
         &Host::timeline},
    };
    const std::vector<Host::Command> rendering = Host::renderingCommands();
    commands.insert(commands.end(), rendering.begin(), rendering.end());
    return commands;
}

}  // namespace

Host::Host(WidgetBundleContent bundle, std::string programName, SandboxStatus sandbox, HostInputs inputs)
    : bundle_(std::move(bundle)),
      programName_(std::move(programName)),
      sandbox_(sandbox),
      inputs_(std::move(inputs)) {}

std::string Host::programName(int argc, char** argv) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') {
        return "widget-host";
    }
    const std::string_view path(argv[0]);
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::span<const Host::Command> Host::commands() {
    static const std::vector<Command> table = makeCommands();
    return table;
}

std::span<const OptionSyntax> Host::globalOptions() {
    static const std::vector<OptionSyntax> options{
        {kRequireSandboxOption, {}, {}, "exit with status 1 unless the sandbox is in force"}};
    return options;
}

std::vector<CommandSyntax> Host::commandSpecs() const {
    std::vector<CommandSyntax> syntaxes;
    for (const Command& command : commands()) {
        syntaxes.push_back(command.syntax);
    }
    return syntaxes;
}

int Host::main(int argc, char** argv) const {
    // Messages follow the user's language, but numbers written for machines (JSON, the PDF's and
    // SVG's coordinates, the figures in messages) never take a decimal comma from the locale.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // A reader that goes away (a closed pipe) is an output error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    StandardHostOutput output;
    // Confine before the first request, once the command line says what the command will write.
    // Help and usage errors need no sandbox.
    const auto parsed = parseHostArguments(arguments, commandSpecs(), globalOptions());
    const auto* command = std::get_if<ParsedArguments>(&parsed);
    if (command == nullptr || command->help) {
        return static_cast<int>(run(arguments, output));
    }
    // Nothing is read, made or confined for a command that is misused.
    for (const Command& entry : commands()) {
        if (entry.syntax.name == command->command && entry.check != nullptr) {
            if (const HostStatus status = (this->*entry.check)(*command, output);
                status != HostStatus::success) {
                return static_cast<int>(status);
            }
        }
    }
    if (const auto link = forbiddenOutputLink(*command)) {
        return static_cast<int>(
            runtimeError(output, "will not follow the link '" + link->string() +
                                     "': another user owns it, in a folder anyone may write to"));
    }
    HostInputs inputs = readInputs(*command);
    const SandboxOutcome sandbox = confineHostProcess(*command);
    if (sandbox.message) {
        output.error(programName_ + ": " + *sandbox.message + '\n');
    }
    if (command->flag(kRequireSandboxOption) && !sandbox.status.inForce()) {
        return static_cast<int>(runtimeError(output, "the sandbox is required but not in force"));
    }
    return static_cast<int>(
        Host(bundle_, programName_, sandbox.status, std::move(inputs)).run(arguments, output));
}

HostStatus Host::run(std::span<const std::string> arguments, HostOutput& output) const {
    const std::vector<CommandSyntax> syntaxes = commandSpecs();
    const auto parsed = parseHostArguments(arguments, syntaxes, globalOptions());
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        return usageError(output, error->message);
    }
    const ParsedArguments& command = std::get<ParsedArguments>(parsed);
    if (command.help) {
        return print(output, usageText(programName_, syntaxes, globalOptions(), command.command));
    }
    for (const Command& entry : commands()) {
        if (entry.syntax.name == command.command) {
            return (this->*entry.handler)(command, output);
        }
    }
    return usageError(output, "unknown command '" + command.command + "'");
}

HostStatus Host::usageError(HostOutput& output, std::string_view message) const {
    output.error(programName_ + ": " + std::string(message) + "\nTry '" + programName_ + " --help'.\n");
    return HostStatus::usageError;
}

HostStatus Host::runtimeError(HostOutput& output, std::string_view message) const {
    output.error(programName_ + ": " + std::string(message) + '\n');
    return HostStatus::runtimeError;
}

HostStatus Host::print(HostOutput& output, std::string_view text) const {
    std::string line(text);
    if (!line.ends_with('\n')) {
        line += '\n';
    }
    if (const std::error_code error = output.write(line)) {
        return runtimeError(output, "cannot write the output: " + error.message());
    }
    return HostStatus::success;
}

const HostedWidget* Host::widget(const ParsedArguments& arguments) const {
    const std::optional<std::string> kind = arguments.value("kind");
    if (!kind) {
        return bundle_.widgets.empty() ? nullptr : &bundle_.widgets.front();
    }
    const auto found = std::find_if(bundle_.widgets.begin(), bundle_.widgets.end(),
                                    [&](const HostedWidget& widget) { return widget.kind() == *kind; });
    return found == bundle_.widgets.end() ? nullptr : &*found;
}

std::optional<TimelineProviderContext> Host::requestContext(const ParsedArguments& arguments,
                                                            const HostedWidget& widget) const {
    const WidgetFamily family = arguments.value("family").value_or("small") == "medium"
                                    ? WidgetFamily::systemMedium
                                    : WidgetFamily::systemSmall;
    const std::vector<WidgetFamily> supported = widget.supportedFamilies();
    if (std::find(supported.begin(), supported.end(), family) == supported.end()) {
        return std::nullopt;
    }
    return TimelineProviderContext{arguments.flag("preview"), family,
                                   displaySize(family).value_or(ui::Size{})};
}

HostStatus Host::noWidgetError(const ParsedArguments& arguments, HostOutput& output) const {
    if (const auto kind = arguments.value("kind")) {
        return usageError(output, "the bundle has no widget of kind '" + *kind + "'");
    }
    return runtimeError(output, "the bundle declares no widget");
}

HostStatus Host::unsupportedFamilyError(const ParsedArguments& arguments, const HostedWidget& widget,
                                        HostOutput& output) const {
    return usageError(output, "widget '" + widget.kind() + "' does not support the family '" +
                                  arguments.value("family").value_or("small") + "'");
}

}  // namespace widgetkit
