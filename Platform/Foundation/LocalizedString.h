#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foundation {

// Names the gettext text domain of the main bundle's string table ("my-app" for my-app.mo). The
// application calls it once at start-up, before anything is looked up: the library knows no
// application of its own. The first call with a usable name (not empty, no NUL, no '/') counts and
// answers true; later ones are ignored. This is the library's one process-wide setting.
bool setMainBundleTextDomain(std::string_view domain);

// The translation of key in the main bundle's string table for the current locale, or the key itself
// when there is none (or no text domain was set). Keys are the English wording. Backed by gettext
// (dgettext) in the bundle's text domain, whose catalogue folder is bound once per process on the
// first lookup; setting the locale is the host's affair (setlocale at start-up). Safe from any thread.
std::string localizedString(std::string_view key);

using FormatArgument = std::variant<std::int64_t, std::string>;

// localizedString(key) with its placeholders replaced by args in order: "%lld" takes an integer, "%@"
// a string, "%%" is a percent sign; "%1$@" / "%2$lld" pick an argument by position, so a translation
// may reorder them. A placeholder without an argument is left as written; an argument of the other
// kind is written as itself (an integer in decimal, a string verbatim). Any other "%" is kept.
std::string localizedFormat(std::string_view key, const std::vector<FormatArgument>& args);

}  // namespace foundation
