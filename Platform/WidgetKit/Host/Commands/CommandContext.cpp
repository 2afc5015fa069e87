#include "WidgetKit/Host/Commands/CommandContext.h"

#include <algorithm>

#include <utility>

#include "WidgetKit/BundleInfo.h"
#include "WidgetKit/Host/Client/ReplyChecks.h"

namespace widgetkit {

namespace {

// The session of a context that was given no way to start an extension: every request fails. The
// host never runs the bundle in its own, unconfined process.
class NoExtension final : public ExtensionSession {
  public:
    ExtensionResult exchange(const ExtensionRequest& /*request*/) override {
        return ExtensionFailure{ExtensionFailure::Kind::cannotStart,
                                "cannot start the extension: this command has none"};
    }
};

}  // namespace

CommandContext::CommandContext(WidgetBundleContent bundle, std::string programName, HostOutput& output,
                               HostInputs inputs, ExtensionStarter starter)
    : bundle_(std::move(bundle)),
      programName_(std::move(programName)),
      output_(output),
      inputs_(std::move(inputs)),
      starter_(std::move(starter)) {}

CommandContext CommandContext::with(HostInputs inputs, ExtensionStarter starter) const {
    CommandContext context(bundle_, programName_, output_, std::move(inputs), std::move(starter));
    context.command_ = command_;
    return context;
}

CommandContext CommandContext::forCommand(std::string command) const {
    CommandContext context = *this;
    context.command_ = std::move(command);
    return context;
}

std::unique_ptr<ExtensionSession> CommandContext::startExtension() const {
    // Every reply checked against its request and the bundle's URL schemes (those its information
    // list declares, and any its content adds), whoever answers.
    std::vector<std::string> schemes = bundleURLSchemes();
    for (const std::string& scheme : bundle_.urlSchemes) {
        if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) schemes.push_back(scheme);
    }
    std::unique_ptr<ExtensionSession> session =
        starter_ ? starter_() : std::unique_ptr<ExtensionSession>(std::make_unique<NoExtension>());
    return checkedSession(std::move(session), std::move(schemes));
}

HostStatus CommandContext::usageError(std::string_view message) const {
    const std::string help = command_.empty() ? programName_ : programName_ + ' ' + command_;
    output_.error(programName_ + ": " + std::string(message) + "\nTry '" + help + " --help'.\n");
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
