/*
 * Turns a failed display open into a message by probing the sockets the display names point to.
 * The names are read from the environment into one struct, and each name present is resolved to a
 * local socket path or a TCP host and port, then tried with a short-lived connection. A failed
 * probe supplies the reason; a successful one means the server is there, so the message blames the
 * session or access instead. Nothing is kept between calls, and the probes block the caller while
 * they wait.
 */
#include "WidgetKit/Host/Desktop/DisplayFailure.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace widgetkit {

namespace {

// How long a display on another host may take to answer before it counts as not there.
constexpr int kConnectTimeoutMilliseconds = 3000;

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return std::nullopt;
    return std::string(value);
}

std::string reasonOf(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Connects a stream socket to `address`, waiting at most the timeout; 0 or the errno of the failure.
int connectWithin(int family, const sockaddr* address, socklen_t length) {
    // Non-blocking, so that connect returns at once with EINPROGRESS and poll can bound the wait.
    const int descriptor = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) return errno;
    int result = 0;
    if (::connect(descriptor, address, length) != 0) {
        result = errno;
        if (result == EINPROGRESS) {
            pollfd watched{descriptor, POLLOUT, 0};
            const int ready = ::poll(&watched, 1, kConnectTimeoutMilliseconds);
            // SO_ERROR holds the outcome of the finished connect and is written straight into
            // result: 0 when connected, otherwise the errno.
            socklen_t size = sizeof result;
            if (ready == 0) {
                // On a timeout the connect is still pending with no error recorded, so the errno
                // is supplied here.
                result = ETIMEDOUT;
            } else if (ready < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &result, &size) != 0) {
                result = errno;
            }
        }
    }
    ::close(descriptor);
    return result;
}

// The reason a local socket at `path` takes no connection; absent when it takes one.
std::optional<std::string> localSocketFailure(const std::string& path) {
    // Zeroed, so the path copied in below without its terminator still ends in a null byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, as it would leave no room for that null byte.
    if (path.size() >= sizeof address.sun_path) return "the path " + path + " is too long for a socket";
    std::memcpy(address.sun_path, path.data(), path.size());
    const int error = connectWithin(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (error == 0) return std::nullopt;
    return "nothing listens at " + path + " (" + reasonOf(error) + ")";
}

std::string waylandFailure(const std::string& name, const std::optional<std::string>& runtimeFolder) {
    std::string path = name;
    if (!name.starts_with('/')) {
        // Only a relative name needs the runtime folder; an absolute one is used as it stands.
        if (!runtimeFolder) return "XDG_RUNTIME_DIR is not set, so the socket '" + name + "' cannot be found";
        path = *runtimeFolder + '/' + name;
    }
    if (const auto failure = localSocketFailure(path)) return *failure;
    return "the compositor at " + path + " accepted the connection but not the session";
}

// The reason a TCP X server at host:port takes no connection; absent when one of its addresses does.
std::optional<std::string> remoteFailure(const std::string& host, int port) {
    // The address family stays unspecified, so both IPv4 and IPv6 addresses can be returned.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0) {
        // getaddrinfo has its own error codes, which are not errno values, hence gai_strerror
        // rather than reasonOf.
        return "the host '" + host + "' is not known (" + ::gai_strerror(error) + ")";
    }
    int error = 0;
    for (const addrinfo* item = found; item != nullptr; item = item->ai_next) {
        error = connectWithin(item->ai_family, item->ai_addr, item->ai_addrlen);
        if (error == 0) break;
    }
    ::freeaddrinfo(found);
    // The first address that connects clears the error; when none does, the last one's error is
    // reported.
    if (error == 0) return std::nullopt;
    return "no X server answers on " + host + " port " + service + " (" + reasonOf(error) + ")";
}

std::string x11Failure(const std::string& name) {
    // [host]:display[.screen]; "unix" or no host is this machine's local socket.
    const std::size_t colon = name.rfind(':');
    const std::string host = colon == std::string::npos ? std::string() : name.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : name.substr(colon + 1);
    const std::string number = rest.substr(0, rest.find('.'));
    int display = 0;
    const auto [end, parsed] = std::from_chars(number.data(), number.data() + number.size(), display);
    // from_chars accepts a minus sign and stops at the first non-digit, so the sign and unread
    // text are checked separately. The upper bound keeps 6000 + display a valid port: 59535 is the
    // highest.
    if (colon == std::string::npos || number.empty() || parsed != std::errc() ||
        end != number.data() + number.size() || display < 0 || display > 65535 - 6000) {
        return "it is not a display name (HOST:NUMBER, such as :0)";
    }
    std::optional<std::string> failure;
    if (host.empty() || host == "unix") {
        failure = localSocketFailure("/tmp/.X11-unix/X" + number);
    } else {
        failure = remoteFailure(host, 6000 + display);
    }
    if (failure) return *failure;
    return "the X server took the connection but refused this client (see xhost(1) and XAUTHORITY)";
}

}  // namespace

DisplayNames displayNamesFromEnvironment() {
    // The order must match the members of DisplayNames: all three share a type, so a swap would
    // still compile.
    return {variable("WAYLAND_DISPLAY"), variable("DISPLAY"), variable("XDG_RUNTIME_DIR")};
}

std::string displayOpenFailure(const DisplayNames& names) {
    if (!names.wayland && !names.x11) return "cannot open a display: set DISPLAY or WAYLAND_DISPLAY";
    std::vector<std::string> reasons;
    if (names.wayland) {
        reasons.push_back("the Wayland display '" + *names.wayland +
                          "': " + waylandFailure(*names.wayland, names.runtimeFolder));
    }
    if (names.x11) reasons.push_back("the X display '" + *names.x11 + "': " + x11Failure(*names.x11));
    // At least one name is present here, so front() exists; with both, Wayland comes first and X
    // is joined by "nor".
    std::string message = "cannot open " + reasons.front();
    if (reasons.size() > 1) message += ", nor " + reasons.back();
    return message;
}

}  // namespace widgetkit
