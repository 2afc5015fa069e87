#include "WidgetKit/Host/Session/HostBusName.h"

#include <algorithm>

#include <gio/gio.h>
#include <unistd.h>

namespace widgetkit {

namespace {

// A bus name holds at most 255 characters; this leaves room for the prefix and the process.
constexpr std::size_t kLongestProgramPart = 200;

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

std::optional<std::string> applicationObjectPath(std::string_view id) {
    if (id.find('\0') != std::string_view::npos) return std::nullopt;
    std::string path = "/" + std::string(id);
    std::replace(path.begin(), path.end(), '.', '/');
    std::replace(path.begin(), path.end(), '-', '_');
    if (g_variant_is_object_path(path.c_str()) == FALSE) return std::nullopt;
    return path;
}

}  // namespace widgetkit
