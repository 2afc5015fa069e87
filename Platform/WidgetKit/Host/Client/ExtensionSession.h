#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "WidgetKit/Protocol/ExtensionMessages.h"

namespace widgetkit {

// Why a request got no usable reply: the extension's own failure ("the provider gave no entry"), or
// one of the host's checks (the extension ended, answered too late, or broke the protocol). The kind
// is for decisions; the message is for the user, without the program's name.
struct ExtensionFailure {
    enum class Kind {
        cannotStart,        // the extension could not be started
        ended,              // it ended, or its socket failed, before it answered
        timedOut,           // no whole reply before the deadline
        givenUp,            // the host gave the session up (it is ending)
        protocolBroken,     // a reply the host's checks refuse: the session is over
        sandboxRequired,    // it requires its sandbox, which is not in force: no retry can mend it
        requestUnreadable,  // it could not read the request
        widgetFailed,       // the widget gave nothing, or nothing that can be drawn or written
    };
    Kind kind;
    std::string message;
};

using ExtensionResult = std::variant<ExtensionReply, ExtensionFailure>;

// The reply to a request of type Request, or why there is none.
template <class Request>
using ReplyResult = std::variant<typename Request::Reply, ExtensionFailure>;

// One running extension, asked one request at a time. A timeline pass keeps one session for its
// requests (a timeline, then the renders of its entries); the next pass starts a fresh one.
class ExtensionSession {
  public:
    ExtensionSession() = default;
    ExtensionSession(const ExtensionSession&) = delete;
    ExtensionSession& operator=(const ExtensionSession&) = delete;
    virtual ~ExtensionSession() = default;

    // The reply to `request`, of its own type, that passed every check; or why there is none.
    template <class Request>
    ReplyResult<Request> ask(const Request& request) {
        ExtensionResult result = exchange(ExtensionRequest(request));
        if (auto* failure = std::get_if<ExtensionFailure>(&result)) return std::move(*failure);
        if (auto* reply = std::get_if<typename Request::Reply>(&std::get<ExtensionReply>(result))) {
            return std::move(*reply);
        }
        return ExtensionFailure{ExtensionFailure::Kind::protocolBroken,
                                "the extension broke the protocol: the reply to another request"};
    }

    // What a session does: `request` sent, its reply (the alternative of the request's own) or why
    // there is none. Never throws.
    virtual ExtensionResult exchange(const ExtensionRequest& request) = 0;

    // Gives the session up from any thread: a request waiting for its reply fails at once, and so
    // does every later one. A session whose requests run in the host's own process (tests) cannot
    // cut one short and lets it finish.
    virtual void cancel() {}
};

// Starts a session: a confined child process in the product, the bundle in this process in tests.
using ExtensionStarter = std::function<std::unique_ptr<ExtensionSession>()>;

}  // namespace widgetkit
