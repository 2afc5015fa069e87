#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "WidgetKit/Protocol/ExtensionMessages.h"

namespace widgetkit {

// Why a request got no usable reply: the extension's own failure ("the provider gave no entry"), or
// one of the host's checks (the extension ended, answered too late, or broke the protocol). The
// message is for the user, without the program's name.
struct ExtensionFailure {
    std::string message;
};

using ExtensionResult = std::variant<ExtensionReply, ExtensionFailure>;

// One running extension, asked one request at a time. A timeline pass keeps one session for its
// requests (a timeline, then the renders of its entries); the next pass starts a fresh one.
class ExtensionSession {
  public:
    ExtensionSession() = default;
    ExtensionSession(const ExtensionSession&) = delete;
    ExtensionSession& operator=(const ExtensionSession&) = delete;
    virtual ~ExtensionSession() = default;

    // A reply that passed every check, or why there is none. Never throws.
    virtual ExtensionResult ask(const ExtensionRequest& request) = 0;

    // Gives the session up from any thread: a request waiting for its reply fails at once, and so
    // does every later one. A session whose requests run in the host's own process (tests) cannot
    // cut one short and lets it finish.
    virtual void cancel() {}
};

// Starts a session: a confined child process in the product, the bundle in this process in tests.
using ExtensionStarter = std::function<std::unique_ptr<ExtensionSession>()>;

}  // namespace widgetkit
