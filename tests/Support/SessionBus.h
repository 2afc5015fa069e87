#pragma once

// A private D-Bus session bus for tests: its own dbus-daemon, which activates no services, so that
// only what a test puts on it answers there.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Support/BackgroundProgram.h"

namespace desktop_test {

class SessionBus {
  public:
    // A bus listening in `folder` (which must outlive it). Null when dbus-daemon is missing or did not
    // start.
    static std::unique_ptr<SessionBus> start(const std::filesystem::path& folder);

    // What DBUS_SESSION_BUS_ADDRESS takes.
    [[nodiscard]] const std::string& address() const { return address_; }

    SessionBus(std::unique_ptr<BackgroundProgram> daemon, std::string address)
        : daemon_(std::move(daemon)), address_(std::move(address)) {}

  private:
    std::unique_ptr<BackgroundProgram> daemon_;
    std::string address_;
};

}  // namespace desktop_test
