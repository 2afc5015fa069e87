#pragma once

// The client side of the D-Bus `reload` request: every host of a program on the user's session bus is
// asked to run its "reload" action, all at once, each answer awaited no longer than a short timeout.

#include <optional>
#include <string>

namespace widgetkit {

// The number of hosts reached, or a message saying why none could be asked (no session bus).
struct ReloadRequestOutcome {
    int reached = 0;
    std::optional<std::string> failure;
};

// Asks every running host of `program` on the user's session bus to reload.
ReloadRequestOutcome requestReloadOfEveryHost(const std::string& program);

}  // namespace widgetkit
