#pragma once

// A private X server (Xvfb) for tests of desktop windows, and the X tools that look at it: finding
// a window, its geometry and properties, pointer input, screenshots.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/BackgroundProgram.h"
#include "Support/ChildProcess.h"

namespace desktop_test {

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// An image read back from the screen: ARGB32 pixels (alpha 0xff), rows top to bottom.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    [[nodiscard]] std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// A screenshot saved as a PNG file, read back (every pixel opaque); absent when it cannot be read.
std::optional<Screenshot> screenshotFromPNG(const std::string& file);

class XServer {
  public:
    static constexpr std::chrono::milliseconds kToolTimeout{10000};

    // The first program these tests need that is not installed (Xvfb, xdotool, import, xprop).
    static std::optional<std::string> missingProgram();
    // A new server with one 1024×768 screen, 24 bits deep, no TCP; null when it did not start.
    static std::unique_ptr<XServer> start();

    [[nodiscard]] const std::string& display() const { return display_; }
    // PATH and DISPLAY, then `extra`.
    [[nodiscard]] std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

    // Runs a program found on PATH (/usr/bin, /bin) against this display.
    [[nodiscard]] hardening::ChildResult run(const std::vector<std::string>& argv,
                                             std::chrono::milliseconds timeout = kToolTimeout) const;

    // The id of a visible window whose class name (WM_CLASS's first part) is `className`, waiting
    // for one to appear until `timeout`.
    [[nodiscard]] std::optional<std::string> findWindow(
        const std::string& className, std::chrono::milliseconds timeout = kToolTimeout) const;
    [[nodiscard]] std::optional<WindowGeometry> geometry(const std::string& window) const;
    // The value of the window's property as xprop prints it ("_NET_WM_STATE(ATOM) = ...").
    [[nodiscard]] std::optional<std::string> property(const std::string& window,
                                                      const std::string& name) const;
    // Moves the pointer to (x, y) of the window, in its pixels, and clicks button 1 there.
    bool click(const std::string& window, int x, int y) const;
    // Runs xdotool with these arguments; whether it succeeded.
    bool xdotool(const std::vector<std::string>& arguments) const;
    [[nodiscard]] std::optional<Screenshot> screenshot(const std::string& window) const;

    XServer(std::unique_ptr<BackgroundProgram> server, std::string display)
        : server_(std::move(server)), display_(std::move(display)) {}

  private:
    std::unique_ptr<BackgroundProgram> server_;
    std::string display_;
};

}  // namespace desktop_test
