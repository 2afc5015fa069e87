#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "WidgetKit/HostArguments.h"
#include "WidgetKit/HostOutput.h"
#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/Sandbox.h"
#include "WidgetKit/TimelineProviderContext.h"
#include "WidgetKit/WidgetBundleBuilder.h"

namespace widgetkit {

// Exit statuses of the host process.
enum class HostStatus : int { success = 0, runtimeError = 1, usageError = 2 };

// Files a command reads that the sandbox will not let it open (`render --snapshot FILE`): main() reads
// them before it confines the process, keyed by the path as given; absent content is a failed read.
// A command reads a file itself when it is not here.
struct HostInputFile {
    std::optional<std::string> contents;
    std::error_code error;  // why contents is absent
};
struct HostInputs {
    std::map<std::string, HostInputFile, std::less<>> files;
};

// The host of a widget bundle on this system: `vexla-widget COMMAND [options]`. Each command is one
// member function (describe and the provider requests in HostRequests.cpp); `commands()` is the table
// that names them, so a new command is a row there and a function.
class Host {
  public:
    using Handler = HostStatus (Host::*)(const ParsedArguments&, HostOutput&) const;
    struct Command {
        CommandSyntax syntax;
        Handler handler;
        // Reports the command's usage errors without doing anything, so that main() can refuse a
        // misused command before it reads inputs or makes output folders. Null: none to check.
        Handler check = nullptr;
    };

    // `programName` begins the host's messages ("NAME: unknown command 'x'"). `sandbox` is what
    // `describe` reports; main() confines the process and runs the command with the status reached.
    explicit Host(WidgetBundleContent bundle, std::string programName, SandboxStatus sandbox = {},
                  HostInputs inputs = {});

    // The last component of argv[0], the name the user typed.
    static std::string programName(int argc, char** argv);

    // The process's entry: sets the locale from the environment, enters the sandbox the entitlements
    // ask for (`--require-sandbox`: exit 1 when it is not in force), runs the command line on the
    // standard streams and returns the exit status.
    int main(int argc, char** argv) const;
    // One command line, without the program name.
    HostStatus run(std::span<const std::string> arguments, HostOutput& output) const;

    static std::span<const Command> commands();
    static std::span<const OptionSyntax> globalOptions();

    HostStatus describe(const ParsedArguments& arguments, HostOutput& output) const;
    HostStatus placeholder(const ParsedArguments& arguments, HostOutput& output) const;
    HostStatus snapshot(const ParsedArguments& arguments, HostOutput& output) const;
    HostStatus timeline(const ParsedArguments& arguments, HostOutput& output) const;
    // The rendering commands (HostRender.cpp, HostClick.cpp, HostRun.cpp) and their table rows.
    HostStatus render(const ParsedArguments& arguments, HostOutput& output) const;
    HostStatus click(const ParsedArguments& arguments, HostOutput& output) const;
    HostStatus runLoop(const ParsedArguments& arguments, HostOutput& output) const;
    HostStatus checkRender(const ParsedArguments& arguments, HostOutput& output) const;
    HostStatus checkClick(const ParsedArguments& arguments, HostOutput& output) const;
    HostStatus checkRun(const ParsedArguments& arguments, HostOutput& output) const;
    static std::vector<Command> renderingCommands();
    // The files the rendering commands read, read now (before confinement).
    static HostInputs readInputs(const ParsedArguments& command);

    [[nodiscard]] const WidgetBundleContent& bundle() const { return bundle_; }
    [[nodiscard]] const SandboxStatus& sandboxStatus() const { return sandbox_; }
    // The content of an input file: read before confinement when main() did, else now.
    [[nodiscard]] HostInputFile inputFile(std::string_view path) const;

    // Pieces the commands share. Each reports its own failure on `output`.
    HostStatus usageError(HostOutput& output, std::string_view message) const;
    HostStatus runtimeError(HostOutput& output, std::string_view message) const;
    // Writes `text` and a line break; a runtime error when the output cannot take it.
    HostStatus print(HostOutput& output, std::string_view text) const;
    // The widget `--kind` names, else the bundle's first.
    [[nodiscard]] const HostedWidget* widget(const ParsedArguments& arguments) const;
    // The context of a request: `--preview` and `--family small|medium` (default small), a family
    // the widget supports.
    [[nodiscard]] std::optional<TimelineProviderContext> requestContext(const ParsedArguments& arguments,
                                                                        const HostedWidget& widget) const;
    // The errors for when those find nothing: a usage error for a --kind the bundle lacks, a runtime
    // error for a bundle without widgets; a usage error for a family the widget does not support.
    HostStatus noWidgetError(const ParsedArguments& arguments, HostOutput& output) const;
    HostStatus unsupportedFamilyError(const ParsedArguments& arguments, const HostedWidget& widget,
                                      HostOutput& output) const;

  private:
    [[nodiscard]] std::vector<CommandSyntax> commandSpecs() const;

    WidgetBundleContent bundle_;
    std::string programName_;
    SandboxStatus sandbox_;
    HostInputs inputs_;
};

}  // namespace widgetkit
