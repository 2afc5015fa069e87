/*
 * Starts a headless sway or weston, or a sway nested in an X server, and runs client programs
 * against it. Starting goes from a private folder through the optional X server and window manager
 * to the compositor, then polls until its sockets show up. What is learnt on the way (display
 * name, sway's IPC socket, Xwayland's display) is kept in the object and becomes the environment
 * of every later client. Screenshots, sway commands and pointer input are such clients, while
 * closing an output goes through the outer X server.
 */
#include "Support/WaylandCompositor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Support/TemporaryFolder.h"
#include "Support/ThrowawayUser.h"

namespace desktop_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kPath = "PATH=/usr/bin:/bin";

// The wlroots headless back end with no input devices and the software renderer.
const std::vector<std::string> kHeadlessSway{"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                             "WLR_RENDERER=pixman"};

// Clients get an environment built from scratch, so sanitizer settings reach them only by being
// copied here. Variables that are not set are left out.
std::vector<std::string> sanitizerOptions() {
    std::vector<std::string> options;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) options.push_back(std::string(name) + "=" + value);
    }
    return options;
}

// The first file in `folder` whose name starts with `prefix` and has no ".lock" end.
std::optional<std::string> socketIn(const fs::path& folder, const std::string& prefix) {
    // With the error code, a folder that cannot be read ends the loop at once and counts as having
    // no socket.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // A Wayland server puts a lock file beside its socket, such as wayland-0.lock beside
        // wayland-0; the lock must not be taken for the display name.
        if (name.starts_with(prefix) && !name.ends_with(".lock")) return name;
    }
    return std::nullopt;
}

// Polls every 50 ms. The check after the loop catches a condition that came true during the last
// sleep, and makes sure that even a zero timeout tests once. `done` runs many times, so its side
// effects must bear repeating.
template <class Condition>
bool eventually(Condition done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

}  // namespace

// Gives the first program not found, or nothing when the kind can run. Ask this before start(),
// which dereferences the results of findProgram without a check.
std::optional<std::string> WaylandCompositor::missingProgram(Kind kind) {
    std::vector<std::string> needed;
    if (kind == Kind::sway || kind == Kind::swayOnX11) {
        needed = {"sway", "swaymsg", "grim"};
        if (kind == Kind::swayOnX11) needed.insert(needed.end(), {"Xvfb", "openbox", "wmctrl", "xprop"});
        // Only root needs setpriv, to run sway as another user.
        if (geteuid() == 0) needed.emplace_back("setpriv");
    } else {
        needed = {"weston"};
        if (kind == Kind::westonWithXWayland) needed.insert(needed.end(), {"Xwayland", "xprop", "xdotool"});
    }
    for (const std::string& program : needed) {
        if (!findProgram(program)) return program;
    }
    return std::nullopt;
}

std::unique_ptr<WaylandCompositor> WaylandCompositor::start(Kind kind, std::string& why) {
    auto compositor = std::make_unique<WaylandCompositor>();
    WaylandCompositor& self = *compositor;
    const bool sway = kind == Kind::sway || kind == Kind::swayOnX11;
    // Only sway is moved to a throwaway user; weston runs as the current user, even as root.
    const bool asUser = sway && geteuid() == 0;
    if (asUser) {
        self.user_ = std::make_unique<hardening::ThrowawayUser>();
        if (!self.user_->available()) {
            why = "sway does not run as root, and no user could be made for it";
            return nullptr;
        }
        self.folder_ = self.user_->scratch() / "wayland";
    } else {
        char pattern[] = "/tmp/vexla-wayland-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return nullptr;
        self.folder_ = pattern;
    }
    self.runtime_ = self.folder_ / "runtime";
    fs::create_directories(self.runtime_);
    chmod(self.folder_.c_str(), 0755);
    // The runtime folder has to be closed to everyone but its owner, as the XDG rules ask, so
    // under root it must also be handed to sway's user below, or sway could not make its sockets
    // there.
    chmod(self.runtime_.c_str(), 0700);
    if (asUser) {
        if (chown(self.folder_.c_str(), self.user_->uid(), self.user_->gid()) != 0 ||
            chown(self.runtime_.c_str(), self.user_->uid(), self.user_->gid()) != 0) {
            why = "cannot hand the runtime folder to the compositor's user";
            return nullptr;
        }
    }

    std::vector<std::string> argv;
    std::vector<std::string> environment{kPath, "XDG_RUNTIME_DIR=" + self.runtime_.string(),
                                         "HOME=" + self.folder_.string()};
    if (kind == Kind::swayOnX11) {
        // The X server comes first because both openbox and sway's X11 back end connect to it as
        // clients.
        self.xServer_ = XServer::start();
        if (!self.xServer_) {
            why = "Xvfb did not start";
            return nullptr;
        }
        self.windowManager_ = BackgroundProgram::start(
            {*findProgram("openbox")},
            self.xServer_->environment(
                {"HOME=" + self.folder_.string(), "XDG_CONFIG_HOME=" + (self.folder_ / "wm").string()}));
        // A window manager sets this property on the root window once it is in charge, and xprop
        // prints "window id" only when the property is there. Sway's window should open under a
        // running manager.
        const bool managed = eventually(
            [&] {
                return self.xServer_->run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"})
                           .out.find("window id") != std::string::npos;
            },
            10s);
        if (!managed) {
            why = "openbox did not start";
            return nullptr;
        }
    }
    if (sway) {
        const fs::path config = self.folder_ / "config";
        // wlroots names outputs after the back end and a running number, so the first one differs
        // by kind. At scale 1, one layout unit is one pixel.
        const std::string output = kind == Kind::sway ? "HEADLESS-1" : "X11-1";
        std::ofstream(config) << "output " << output
                              << " resolution 1024x768 position 0 0 scale 1\nxwayland disable\n";
        // Under root the file belongs to root, and sway reads it as the throwaway user.
        chmod(config.c_str(), 0644);
        if (kind == Kind::sway) {
            environment.insert(environment.end(), kHeadlessSway.begin(), kHeadlessSway.end());
        } else {
            environment.insert(environment.end(),
                               {"WLR_BACKENDS=x11", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                                "DISPLAY=" + self.xServer_->display()});
        }
        argv = {*findProgram("sway"), "-c", config.string()};
        if (asUser) {
            // setpriv goes in front, changes user and group, drops root's extra groups and then
            // becomes sway; the arguments after "--" are sway's command line.
            argv.insert(argv.begin(),
                        {*findProgram("setpriv"), "--reuid=" + std::to_string(self.user_->uid()),
                         "--regid=" + std::to_string(self.user_->gid()), "--clear-groups", "--"});
        }
    } else {
        // The socket name must begin with "wayland-", the prefix the wait below looks for. An idle
        // time of 0 keeps weston from blanking the screen.
        argv = {*findProgram("weston"), "--backend=headless-backend.so", "--width=1024",
                "--height=768",         "--socket=wayland-vexla",        "--idle-time=0"};
        if (kind == Kind::westonWithXWayland) argv.emplace_back("--xwayland");
    }
    self.server_ = BackgroundProgram::start(argv, environment);
    if (!self.server_) {
        why = "the compositor could not be started";
        return nullptr;
    }
    // Weston is up once its Wayland socket exists; sway must have its IPC socket too. A round that
    // finds only the first just tries again and sets the display name anew.
    const bool up = eventually(
        [&] {
            const auto display = socketIn(self.runtime_, "wayland-");
            if (!display) return false;
            self.display_ = *display;
            if (!sway) return true;
            const auto socket = socketIn(self.runtime_, "sway-ipc.");
            if (!socket) return false;
            self.swaySocket_ = (self.runtime_ / *socket).string();
            return true;
        },
        10s);
    if (!up) {
        why = "the compositor did not start: " + self.server_->unread(BackgroundProgram::Stream::err);
        return nullptr;
    }
    if (kind == Kind::westonWithXWayland) {
        // "xserver listening on display :3": Xwayland starts with the first X client.
        std::string seen;
        // Output is gathered over the rounds, so a message split between two reads is still found.
        // From "listening on display :3\n" the part between the phrase and the line end is taken,
        // ":3". Without an end yet, it waits, since ":1" might be the start of ":12".
        const bool listening = eventually(
            [&] {
                seen += self.server_->unread(BackgroundProgram::Stream::err);
                seen += self.server_->unread(BackgroundProgram::Stream::out);
                const std::size_t at = seen.find("listening on display ");
                if (at == std::string::npos) return false;
                const std::size_t start = at + std::string("listening on display ").size();
                const std::size_t end = seen.find_first_of(" \n", start);
                if (end == std::string::npos) return false;
                self.xDisplay_ = seen.substr(start, end - start);
                return true;
            },
            10s);
        if (!listening) {
            why = "weston started no Xwayland: " + seen;
            return nullptr;
        }
    }
    // A socket file alone does not show that sway serves it, so one harmless request has to
    // succeed first.
    if (sway && !self.swaymsg({"-t", "get_outputs"})) {
        why = "sway does not answer on its socket";
        return nullptr;
    }
    return compositor;
}

WaylandCompositor::WaylandCompositor() = default;

// The compositor goes before the window manager and the X server it may be a client of, and the
// folder last. With a throwaway user the folder lies in that user's scratch folder and is removed
// along with it.
WaylandCompositor::~WaylandCompositor() {
    server_.reset();
    windowManager_.reset();
    xServer_.reset();
    std::error_code ignored;
    if (!folder_.empty() && !user_) fs::remove_all(folder_, ignored);
}

// DISPLAY is set only for weston's Xwayland. For a nested sway the outer X server is left out, so
// that clients do not open their windows beside the compositor. HOME is not set here; callers pass
// it in `extra`.
std::vector<std::string> WaylandCompositor::environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> environment{kPath, "XDG_RUNTIME_DIR=" + runtime_.string(),
                                         "WAYLAND_DISPLAY=" + display_};
    if (!swaySocket_.empty()) environment.push_back("SWAYSOCK=" + swaySocket_);
    if (!xDisplay_.empty()) environment.push_back("DISPLAY=" + xDisplay_);
    const std::vector<std::string> sanitizers = sanitizerOptions();
    environment.insert(environment.end(), sanitizers.begin(), sanitizers.end());
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

hardening::ChildResult WaylandCompositor::run(const std::vector<std::string>& argv,
                                              std::chrono::milliseconds timeout) const {
    // An empty command or an unknown program gives 127, the shell's status for a command not
    // found, so callers need only look at the exit status.
    hardening::ChildResult missing;
    missing.exitCode = 127;
    if (argv.empty()) return missing;
    std::vector<std::string> resolved = argv;
    if (!argv[0].starts_with('/')) {
        const std::optional<std::string> program = findProgram(argv[0]);
        if (!program) return missing;
        resolved[0] = *program;
    }
    hardening::ProgramOptions options;
    options.environment = environment({"HOME=/tmp"});
    options.timeout = timeout;
    return hardening::runProgram(resolved, options);
}

bool WaylandCompositor::swaymsg(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{"swaymsg"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv).exitedWith(0);
}

// The region has grim's form: x 10, y 20, width 300 and height 200 give "10,20 300x200", and scale
// 2 makes that a 600x400 image. The PNG is read before the temporary folder goes at the end of the
// function.
std::optional<Screenshot> WaylandCompositor::screenshot(int x, int y, int width, int height,
                                                        int scale) const {
    const TemporaryFolder folder("wayland-screenshot");
    const std::string file = (folder.path() / "shot.png").string();
    const std::string region = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) +
                               "x" + std::to_string(height);
    if (!run({"grim", "-s", std::to_string(scale), "-g", region, "-t", "png", file}).exitedWith(0)) {
        return std::nullopt;
    }
    return screenshotFromPNG(file);
}

bool WaylandCompositor::closeOutput(const std::string& name) const {
    // Only a nested sway has its outputs as X windows; for the other kinds there is nothing to
    // close.
    if (!xServer_) return false;
    // wmctrl -l: "0x0040000e  0 N/A wlroots - X11-2".
    const auto listed = xServer_->run({"wmctrl", "-l"});
    std::istringstream lines(listed.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.ends_with("wlroots - " + name)) continue;
        // The id is the text before the first space, "0x0040000e" in the example above; -i makes
        // wmctrl take it as an id and not as a title.
        const std::string id = line.substr(0, line.find(' '));
        return xServer_->run({"wmctrl", "-i", "-c", id}).exitedWith(0);
    }
    return false;
}

// Each call runs the helper anew with a virtual pointer that is destroyed at the end, so the
// press, moves and release of one drag belong in one call. Its "wait" commands count towards the
// 20 seconds.
bool WaylandCompositor::pointer(const std::vector<std::string>& commands) const {
    std::vector<std::string> argv{VEXLA_VIRTUAL_POINTER};
    argv.insert(argv.end(), commands.begin(), commands.end());
    return run(argv, 20s).exitedWith(0);
}

}  // namespace desktop_test
