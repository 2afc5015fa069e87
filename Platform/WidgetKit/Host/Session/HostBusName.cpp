#include "WidgetKit/Host/Session/HostBusName.h"

#include <algorithm>

#include <gio/gio.h>
#include <unistd.h>

namespace widgetkit {

namespace {

// A bus name holds at most 255 characters; this leaves room for the prefix and the process, or the
// user and the display.
constexpr std::size_t kLongestProgramPart = 200;
constexpr std::size_t kLongestName = 255;

bool isNameCharacter(char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9') || character == '_';
}

}  // namespace

std::string hostApplicationIDPrefix(std::string_view program) {
    if (const std::size_t slash = program.rfind('/'); slash != std::string_view::npos) {
        program.remove_prefix(slash + 1);
    }
    std::string part;
    // An element of a bus name may not begin with a digit, nor be empty.
    if (program.empty() || (program.front() >= '0' && program.front() <= '9')) part = "_";
    for (const char character : program.substr(0, kLongestProgramPart)) {
        part += isNameCharacter(character) ? character : '_';
    }
    return "org.widgetkit.Host." + part + ".";
}

std::string hostApplicationID(const std::string& program) {
    return hostApplicationIDPrefix(program) + "p" + std::to_string(getpid());
}

std::string desktopApplicationID(const std::string& program, unsigned long uid, std::string_view display) {
    // ":0.0" and ":0" are one display; "wayland-1" has no screen.
    if (const std::size_t colon = display.rfind(':'); colon != std::string_view::npos) {
        if (const std::size_t dot = display.find('.', colon); dot != std::string_view::npos) {
            display = display.substr(0, dot);
        }
    }
    const std::string head = hostApplicationIDPrefix(program) + "show.u" + std::to_string(uid) + ".d";
    std::string part;
    for (const char character : display) part += isNameCharacter(character) ? character : '_';
    if (head.size() + part.size() > kLongestName) part.erase(0, head.size() + part.size() - kLongestName);
    return head + part;
}

std::optional<std::string> applicationObjectPath(std::string_view id) {
    if (id.find('\0') != std::string_view::npos) return std::nullopt;
    std::string path = "/" + std::string(id);
    std::replace(path.begin(), path.end(), '.', '/');
    std::replace(path.begin(), path.end(), '-', '_');
    if (g_variant_is_object_path(path.c_str()) == FALSE) return std::nullopt;
    return path;
}

}  // namespace widgetkit
