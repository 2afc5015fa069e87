#pragma once

// A private D-Bus session bus for tests: its own dbus-daemon, which activates no services, so that
// only what a test puts on it answers there.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/BackgroundProgram.h"

namespace desktop_test {

class SessionBus {
  public:
    // A bus listening in `folder` (which must outlive it), its daemon run through `runAs` (a prefix
    // such as setpriv's: a bus lets in only its own user). Null when dbus-daemon is missing or did
    // not start.
    static std::unique_ptr<SessionBus> start(const std::filesystem::path& folder,
                                             const std::vector<std::string>& runAs = {});

    // What DBUS_SESSION_BUS_ADDRESS takes.
    [[nodiscard]] const std::string& address() const { return address_; }

    SessionBus(std::unique_ptr<BackgroundProgram> daemon, std::string address)
        : daemon_(std::move(daemon)), address_(std::move(address)) {}

  private:
    std::unique_ptr<BackgroundProgram> daemon_;
    std::string address_;
};

}  // namespace desktop_test
