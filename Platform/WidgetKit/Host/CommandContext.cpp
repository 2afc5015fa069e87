#include "WidgetKit/Host/CommandContext.h"

#include <utility>

#include "WidgetKit/Host/ExtensionService.h"

namespace widgetkit {

CommandContext::CommandContext(WidgetBundleContent bundle, std::string programName, HostOutput& output,
                               SandboxStatus sandbox, HostInputs inputs, ExtensionStarter starter)
    : bundle_(std::move(bundle)),
      programName_(std::move(programName)),
      output_(output),
      sandbox_(sandbox),
      inputs_(std::move(inputs)),
      starter_(std::move(starter)) {}

CommandContext CommandContext::with(HostInputs inputs, ExtensionStarter starter) const {
    return CommandContext(bundle_, programName_, output_, sandbox_, std::move(inputs), std::move(starter));
}

std::unique_ptr<ExtensionSession> CommandContext::startExtension() const {
    if (starter_) return starter_();
    return inProcessExtension(bundle_, sandbox_);
}

HostStatus CommandContext::usageError(std::string_view message) const {
    output_.error(programName_ + ": " + std::string(message) + "\nTry '" + programName_ + " --help'.\n");
    return HostStatus::usageError;
}

HostStatus CommandContext::runtimeError(std::string_view message) const {
    note(message);
    return HostStatus::runtimeError;
}

void CommandContext::note(std::string_view message) const {
    output_.error(programName_ + ": " + std::string(message) + '\n');
}

HostStatus CommandContext::print(std::string_view text) const {
    std::string line(text);
    if (!line.ends_with('\n')) {
        line += '\n';
    }
    if (const std::error_code error = output_.write(line)) {
        return runtimeError("cannot write the output: " + error.message());
    }
    return HostStatus::success;
}

}  // namespace widgetkit
