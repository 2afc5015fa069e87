#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foundation {

// The translation of key in the main bundle's string table for the current locale, or the key itself
// when there is none. Keys are the English wording. Backed by gettext (dgettext) in the bundle's text
// domain, whose catalogue folder is bound once per process on first use; setting the locale is the
// host's affair (setlocale at start-up). Safe from any thread.
std::string localizedString(std::string_view key);

using FormatArgument = std::variant<std::int64_t, std::string>;

// localizedString(key) with its placeholders replaced by args in order: "%lld" takes an integer, "%@"
// a string, "%%" is a percent sign; "%1$@" / "%2$lld" pick an argument by position, so a translation
// may reorder them. A placeholder without an argument is left as written; an argument of the other
// kind is written as itself (an integer in decimal, a string verbatim). Any other "%" is kept.
std::string localizedFormat(std::string_view key, const std::vector<FormatArgument>& args);

// The same substitution on a format already looked up (no translation).
std::string formatWithArguments(std::string_view format, const std::vector<FormatArgument>& args);

}  // namespace foundation
