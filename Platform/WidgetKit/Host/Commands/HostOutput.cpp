/*
 * Sends results to standard output and messages to standard error; only a failed result reaches
 * the caller.
 */
#include "WidgetKit/Host/Commands/HostOutput.h"

#include <unistd.h>

#include "Foundation/WriteAll.h"

namespace widgetkit {

std::error_code StandardHostOutput::write(std::string_view text) {
    return foundation::writeAll(STDOUT_FILENO, text);
}

void StandardHostOutput::error(std::string_view text) {
    // Dropped because error() has no way to return a failure.
    static_cast<void>(foundation::writeAll(STDERR_FILENO, text));
}

}  // namespace widgetkit
