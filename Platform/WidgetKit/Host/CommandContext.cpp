#include "WidgetKit/Host/CommandContext.h"

#include <utility>

namespace widgetkit {

CommandContext::CommandContext(WidgetBundleContent bundle, std::string programName, HostOutput& output,
                               SandboxStatus sandbox, HostInputs inputs)
    : bundle_(std::move(bundle)),
      programName_(std::move(programName)),
      output_(output),
      sandbox_(sandbox),
      inputs_(std::move(inputs)) {}

CommandContext CommandContext::confined(SandboxStatus sandbox, HostInputs inputs) const {
    return CommandContext(bundle_, programName_, output_, sandbox, std::move(inputs));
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
