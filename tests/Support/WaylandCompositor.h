#pragma once

// A private Wayland compositor for tests of the desktop widget: sway on its headless back end
// (wlroots, with the layer shell and the virtual pointer), or weston headless, with or without
// Xwayland. It runs with a runtime folder of its own; sway, which refuses to run as root, runs as a
// throwaway user when the tests are root. Screenshots through grim, the pointer through the tests'
// virtual pointer.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/BackgroundProgram.h"
#include "Support/ChildProcess.h"
#include "Support/XServer.h"

namespace hardening {
class ThrowawayUser;
}

namespace desktop_test {

class WaylandCompositor {
  public:
    // sway headless; sway on its X11 back end under Xvfb and openbox, where an output (a window) can
    // be closed, as sway 1.7's headless outputs cannot be disabled; weston headless.
    enum class Kind { sway, swayOnX11, weston, westonWithXWayland };

    // The first program the kind needs that is not installed.
    static std::optional<std::string> missingProgram(Kind kind);
    // A compositor with one 1024×768 output at scale 1, at (0, 0): HEADLESS-1 or X11-1 for sway. Null when
    // it did not start; `why` then says what it printed.
    static std::unique_ptr<WaylandCompositor> start(Kind kind, std::string& why);
    WaylandCompositor(const WaylandCompositor&) = delete;
    WaylandCompositor& operator=(const WaylandCompositor&) = delete;
    ~WaylandCompositor();

    // PATH, XDG_RUNTIME_DIR, WAYLAND_DISPLAY (and SWAYSOCK for sway, DISPLAY with Xwayland), then
    // `extra`.
    [[nodiscard]] std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;
    // Xwayland's display (":3"); empty without.
    [[nodiscard]] const std::string& xDisplay() const { return xDisplay_; }

    // Runs a program of /usr/bin or /bin (or an absolute path) against the compositor.
    [[nodiscard]] hardening::ChildResult run(const std::vector<std::string>& argv,
                                             std::chrono::milliseconds timeout = XServer::kToolTimeout) const;
    // swaymsg with these arguments; whether sway took the command.
    bool swaymsg(const std::vector<std::string>& arguments) const;
    // The desktop's pixels in the rectangle (logical pixels of the layout) at `scale` device pixels
    // each, through grim.
    [[nodiscard]] std::optional<Screenshot> screenshot(int x, int y, int width, int height,
                                                       int scale = 1) const;
    // sway on X11: its output `name` ("X11-2") unplugged, its window closed as a user would.
    bool closeOutput(const std::string& name) const;
    // Runs the tests' virtual pointer with these commands (see VirtualPointer.c).
    bool pointer(const std::vector<std::string>& commands) const;

    WaylandCompositor();

  private:
    std::unique_ptr<hardening::ThrowawayUser> user_;
    std::unique_ptr<XServer> xServer_;  // under sway on X11, with its window manager
    std::unique_ptr<BackgroundProgram> windowManager_;
    std::filesystem::path folder_;
    std::filesystem::path runtime_;
    std::unique_ptr<BackgroundProgram> server_;
    std::string display_;
    std::string swaySocket_;
    std::string xDisplay_;
};

}  // namespace desktop_test
