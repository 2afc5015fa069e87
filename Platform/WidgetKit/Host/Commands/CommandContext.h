#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "WidgetKit/Host/Client/ExtensionSession.h"
#include "WidgetKit/Host/Commands/HostInputs.h"
#include "WidgetKit/Host/Commands/HostOutput.h"
#include "WidgetKit/WidgetBundleBuilder.h"

namespace widgetkit {

// Exit statuses of the host process.
enum class HostStatus : int { success = 0, runtimeError = 1, usageError = 2 };

// A value a command goes on with, or the status it ends with (its message already reported).
template <class T>
using HostResult = std::variant<T, HostStatus>;

// The usage check of a command that plans its work before doing any: the status a refused plan
// ends with, else success.
template <class Plan>
HostStatus usageStatus(const HostResult<Plan>& plan) {
    const auto* status = std::get_if<HostStatus>(&plan);
    return status != nullptr ? *status : HostStatus::success;
}

// What every command of the host is handed, besides its command line: the bundle, the name the user
// typed, the input files read up front, where to write, and how to start the extension.
class CommandContext {
  public:
    // `programName` begins the host's messages ("NAME: unknown command 'x'"). `output` outlives the
    // context. Without a starter every request fails: such a context runs only what needs no extension (help,
    // usage errors).
    CommandContext(WidgetBundleContent bundle, std::string programName, HostOutput& output,
                   HostInputs inputs = {}, ExtensionStarter starter = {});

    // The same context with the files a command reads read up front, and its extension.
    [[nodiscard]] CommandContext with(HostInputs inputs, ExtensionStarter starter) const;
    // The same context for the command `command`, whose help its usage errors point to.
    [[nodiscard]] CommandContext forCommand(std::string command) const;

    [[nodiscard]] const WidgetBundleContent& bundle() const { return bundle_; }
    [[nodiscard]] const std::string& programName() const { return programName_; }
    [[nodiscard]] HostOutput& output() const { return output_; }
    // The content of an input file: read before confinement when main() did, else now.
    [[nodiscard]] HostInputFile inputFile(std::string_view path) const { return inputs_.file(path); }
    // A new extension session: the requests of one command, or of one timeline pass.
    [[nodiscard]] std::unique_ptr<ExtensionSession> startExtension() const;

    // Pieces the commands share. Each reports its own failure on the output. A usage error ends
    // with where to read more: "Try 'NAME COMMAND --help'." once a command is named.
    HostStatus usageError(std::string_view message) const;
    HostStatus runtimeError(std::string_view message) const;
    // One line on the error stream, "NAME: message", that ends nothing.
    void note(std::string_view message) const;
    // Writes `text` and a line break; a runtime error when the output cannot take it.
    HostStatus print(std::string_view text) const;

  private:
    WidgetBundleContent bundle_;
    std::string programName_;
    HostOutput& output_;
    HostInputs inputs_;
    ExtensionStarter starter_;
    std::string command_;
};

}  // namespace widgetkit
