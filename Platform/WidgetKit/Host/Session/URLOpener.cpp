#include "WidgetKit/Host/Session/URLOpener.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace widgetkit {
namespace {

template <class T>
struct ObjectDeleter {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using Object = std::unique_ptr<T, ObjectDeleter<T>>;

// The scheme, lowercased, when the URL starts with one as RFC 3986 spells it: a letter, then
// letters, digits, "+", "-" or ".", then ":".
std::optional<std::string> schemeOf(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = g_ascii_isalpha(c);
        const bool other = g_ascii_isdigit(c) || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other)) return std::nullopt;
        scheme += g_ascii_tolower(c);
    }
    return scheme;
}

}  // namespace

std::optional<URLOpenFailure> openURL(const std::string& url) {
    using Kind = URLOpenFailure::Kind;
    const std::optional<std::string> scheme = schemeOf(url);
    // The URL comes from the widget: it is not echoed, so that no control character reaches a terminal.
    if (!scheme) {
        return URLOpenFailure{Kind::notAURL, "the link is no URL: it does not start with a scheme", {}};
    }
    // The command line takes the URL as a C string: a NUL would cut it short.
    if (url.find('\0') != std::string::npos) {
        return URLOpenFailure{Kind::notAURL, "a URL cannot hold a NUL character", {}};
    }

    const Object<GAppInfo> application(g_app_info_get_default_for_uri_scheme(scheme->c_str()));
    if (!application) {
        return URLOpenFailure{Kind::noApplication, "no application opens '" + *scheme + ":' links", *scheme};
    }

    // GIO expands the desktop entry's Exec line into an argument vector with the URL as one element
    // and spawns it directly.
    GList uris{};
    uris.data = const_cast<char*>(url.c_str());
    GError* error = nullptr;
    if (!g_app_info_launch_uris(application.get(), &uris, nullptr, &error)) {
        std::string message = error != nullptr ? error->message : "the application did not start";
        g_clear_error(&error);
        return URLOpenFailure{Kind::launchFailed, std::move(message), *scheme};
    }
    return std::nullopt;
}

}  // namespace widgetkit
