#include "WidgetKit/Host/HostOutput.h"

#include <unistd.h>

#include <cerrno>

namespace widgetkit {

namespace {

// write(2) until all is out, through short writes and interruptions.
std::error_code writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {errno, std::generic_category()};
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

std::error_code StandardHostOutput::write(std::string_view text) {
    return writeAll(STDOUT_FILENO, text);
}

void StandardHostOutput::error(std::string_view text) {
    static_cast<void>(writeAll(STDERR_FILENO, text));
}

}  // namespace widgetkit
