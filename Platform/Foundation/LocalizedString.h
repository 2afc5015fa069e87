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

// Marks a literal as a key of the main bundle's string table for the message extractor (xgettext),
// where the key is kept in a table or a constant and looked up later, where it is shown. Answers the
// key unchanged: marking looks nothing up.
constexpr std::string_view localizable(std::string_view key) {
    return key;
}

// The translation of singular or plural chosen by the plural rule of the current language's
// catalogue for count (dngettext); with no translation, singular for a count of 1 and plural for
// every other, the English rule. Keys with a NUL byte stand for themselves, like localizedString's.
std::string localizedPlural(std::string_view singular, std::string_view plural, std::uint64_t count);

using FormatArgument = std::variant<std::int64_t, std::string>;

// localizedString(key) with its placeholders replaced by args in order: "%lld" takes an integer, "%@"
// a string, "%%" is a percent sign; "%1$@" / "%2$lld" pick an argument by position, so a translation
// may reorder them. A placeholder without an argument is left as written; an argument of the other
// kind is written as itself (an integer in decimal, a string verbatim). Any other "%" is kept.
std::string localizedFormat(std::string_view key, const std::vector<FormatArgument>& args);

// The languages the main bundle's string table is translated into: the folders of its catalogue
// folder that hold LC_MESSAGES/<text domain>.mo ("de", "en@pseudo", "fr"), sorted; empty when no
// text domain was set. English, the keys' own wording, needs no catalogue and is never listed.
std::vector<std::string> mainBundleLocalizations();

}  // namespace foundation
