#include "Foundation/LocalizedString.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include <libintl.h>

#include "Foundation/ExecutablePath.h"

#ifndef FOUNDATION_INSTALL_LOCALEDIR
#define FOUNDATION_INSTALL_LOCALEDIR "/usr/local/share/locale"
#endif

namespace foundation {
namespace {

// The catalogue folder of the main bundle: "locale" beside the executable (a build tree), else
// "../share/locale" from it (an installed prefix), else the configured install location.
std::filesystem::path catalogueFolder() {
    if (const std::optional<std::filesystem::path> folder = executableFolder()) {
        std::error_code error;
        for (const std::filesystem::path& candidate :
             {*folder / "locale", folder->parent_path() / "share" / "locale"}) {
            if (std::filesystem::is_directory(candidate, error)) return candidate;
        }
    }
    return FOUNDATION_INSTALL_LOCALEDIR;
}

// The main bundle's text domain, set once at start-up, and whether gettext has been told where its
// catalogues are. Binding is process-wide in gettext, so it happens once, before the first lookup.
struct MainBundle {
    std::mutex mutex;
    std::string textDomain;  // empty until set; never changed once set
    bool bound = false;
};

MainBundle& mainBundle() {
    static MainBundle bundle;
    return bundle;
}

// The text domain to look keys up in, bound to its catalogue folder; null when none was set.
const char* boundTextDomain() {
    MainBundle& bundle = mainBundle();
    const std::lock_guard lock(bundle.mutex);
    if (bundle.textDomain.empty()) return nullptr;
    if (!bundle.bound) {
        const std::filesystem::path folder = catalogueFolder();
        ::bindtextdomain(bundle.textDomain.c_str(), folder.c_str());
        ::bind_textdomain_codeset(bundle.textDomain.c_str(), "UTF-8");
        bundle.bound = true;
    }
    // Stays valid: the domain is never changed once set.
    return bundle.textDomain.c_str();
}

std::string_view placeholderAt(std::string_view format, std::size_t at, std::size_t& length,
                               std::optional<std::size_t>& position) {
    // format[at] is '%'. Recognises "%@", "%lld" and their positional forms "%2$@", "%2$lld".
    std::size_t cursor = at + 1;
    std::size_t number = 0;
    std::size_t digitCount = 0;
    while (cursor < format.size() && format[cursor] >= '0' && format[cursor] <= '9' && digitCount < 6) {
        number = number * 10 + static_cast<std::size_t>(format[cursor] - '0');
        ++cursor;
        ++digitCount;
    }
    position.reset();
    if (digitCount > 0) {
        if (cursor >= format.size() || format[cursor] != '$' || number == 0) return {};
        position = number - 1;
        ++cursor;
    }
    const std::string_view rest = format.substr(cursor);
    for (const std::string_view conversion : {std::string_view("@"), std::string_view("lld")}) {
        if (rest.substr(0, conversion.size()) == conversion) {
            length = cursor + conversion.size() - at;
            return conversion;
        }
    }
    return {};
}

void appendArgument(std::string& output, const FormatArgument& argument) {
    if (const auto* integer = std::get_if<std::int64_t>(&argument)) {
        output += std::to_string(*integer);
    } else {
        output += std::get<std::string>(argument);
    }
}

// localizedFormat's substitution, on the format already looked up.
std::string formatWithArguments(std::string_view format, const std::vector<FormatArgument>& args) {
    std::string output;
    output.reserve(format.size() + 16);
    std::size_t nextArgument = 0;
    std::size_t at = 0;
    while (at < format.size()) {
        const char c = format[at];
        if (c != '%') {
            output += c;
            ++at;
            continue;
        }
        if (at + 1 < format.size() && format[at + 1] == '%') {
            output += '%';
            at += 2;
            continue;
        }
        std::size_t length = 0;
        std::optional<std::size_t> position;
        if (placeholderAt(format, at, length, position).empty()) {
            output += c;  // not a placeholder we know: kept as written
            ++at;
            continue;
        }
        const std::size_t index = position.value_or(nextArgument);
        if (!position) ++nextArgument;
        if (index < args.size()) {
            appendArgument(output, args[index]);
        } else {
            output.append(format.substr(at, length));  // no argument for it: left as written
        }
        at += length;
    }
    return output;
}

}  // namespace

bool setMainBundleTextDomain(std::string_view domain) {
    // A domain names a file in the catalogue folder: nothing that would lead out of it.
    if (domain.empty() || domain.find_first_of(std::string_view("\0/", 2)) != std::string_view::npos) {
        return false;
    }
    MainBundle& bundle = mainBundle();
    const std::lock_guard lock(bundle.mutex);
    if (!bundle.textDomain.empty()) return false;
    bundle.textDomain = domain;
    return true;
}

std::string localizedString(std::string_view key) {
    // gettext answers the catalogue's header for the empty key, and a key with a NUL byte cannot
    // be passed to it whole: both stand for themselves.
    if (key.empty() || key.find('\0') != std::string_view::npos) return std::string(key);
    const char* textDomain = boundTextDomain();
    if (textDomain == nullptr) return std::string(key);
    const std::string text(key);
    // dgettext returns its argument itself when there is no translation.
    return std::string(::dgettext(textDomain, text.c_str()));
}

std::string localizedPlural(std::string_view singular, std::string_view plural, std::uint64_t count) {
    const std::string_view english = count == 1 ? singular : plural;
    // The empty key would answer the catalogue's header.
    if (singular.empty() || singular.find('\0') != std::string_view::npos ||
        plural.find('\0') != std::string_view::npos) {
        return std::string(english);
    }
    const char* textDomain = boundTextDomain();
    if (textDomain == nullptr) return std::string(english);
    const std::string singularText(singular);
    const std::string pluralText(plural);
    // dngettext's count is an unsigned long, as wide as a 64-bit count on the platforms we build for.
    static_assert(sizeof(unsigned long) >= sizeof(std::uint64_t));
    return std::string(::dngettext(textDomain, singularText.c_str(), pluralText.c_str(), count));
}

std::string localizedFormat(std::string_view key, const std::vector<FormatArgument>& args) {
    return formatWithArguments(localizedString(key), args);
}

std::vector<std::string> mainBundleLocalizations() {
    std::string domain;
    {
        MainBundle& bundle = mainBundle();
        const std::lock_guard lock(bundle.mutex);
        domain = bundle.textDomain;
    }
    if (domain.empty()) return {};
    // A shared folder (/usr/share/locale) holds every program's catalogues: only the bundle's count.
    std::vector<std::string> languages;
    std::error_code error;
    for (std::filesystem::directory_iterator folder(catalogueFolder(), error), end; !error && folder != end;
         folder.increment(error)) {
        std::error_code fileError;
        if (std::filesystem::is_regular_file(folder->path() / "LC_MESSAGES" / (domain + ".mo"), fileError)) {
            languages.push_back(folder->path().filename().string());
        }
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}

}  // namespace foundation
