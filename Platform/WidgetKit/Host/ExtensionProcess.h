#pragma once

#include <memory>
#include <string>

#include "WidgetKit/Host/ExtensionSession.h"

namespace widgetkit {

// How long the host waits for one reply before it gives the extension up: far beyond any real
// request (a render takes a fraction of a second), short enough that a hung extension is noticed.
inline constexpr int kReplyTimeoutMilliseconds = 30'000;

// A session with this executable started again as the extension: a child process with one end of a
// socket pair on descriptor 3, standard input and output on /dev/null, the host's environment and
// standard error. The child confines itself before it reads anything; it ends when the session does.
// A child that cannot be started, dies, hangs or breaks the protocol fails the request (and every
// later one); the host itself is never harmed. `executable` is this program's own unless a test
// names another extension.
std::unique_ptr<ExtensionSession> startChildExtension(const std::string& programName, bool requireSandbox,
                                                      const std::string& executable = "/proc/self/exe");

}  // namespace widgetkit
