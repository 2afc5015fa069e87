#pragma once

#include <optional>
#include <string>

namespace widgetkit {

// Why a link was not opened.
struct URLOpenFailure {
    enum class Kind {
        notAURL,        // no scheme, or a NUL inside
        noApplication,  // no application is set to open the scheme's links
        launchFailed,   // the application did not start
    };
    Kind kind = Kind::notAURL;
    std::string message;  // for the error stream: "no application opens 'vexlamac:' links"
    std::string scheme;   // lowercased; empty for notAURL
};

// Hands `url` to the desktop's default application for its scheme, as one argument of that
// application's command (never through a shell). Absent when the application was started, else why
// not.
std::optional<URLOpenFailure> openURL(const std::string& url);

}  // namespace widgetkit
