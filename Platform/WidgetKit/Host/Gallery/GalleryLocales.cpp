#include "WidgetKit/Host/Gallery/GalleryLocales.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <set>

namespace widgetkit {

namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A name gettext takes as one LANGUAGE entry (the list splits at ':') that translates something.
bool usableLanguage(std::string_view name) {
    if (name.empty() || name.front() == '.' || name == "C" || name == "POSIX") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return isLetterOrDigit(c) || c == '_' || c == '@' || c == '.' || c == '-';
    });
}

// The language's name as it may stand in a file name and an unquoted link: "en@pseudo" is
// "en-pseudo"; a second use of an id gets a number.
std::string uniqueId(std::string_view language, std::set<std::string>& taken) {
    std::string id(language);
    std::replace_if(
        id.begin(), id.end(), [](char c) { return !(isLetterOrDigit(c) || c == '_' || c == '-'); }, '-');
    std::string candidate = id;
    for (int number = 2; taken.contains(candidate); ++number) candidate = id + "-" + std::to_string(number);
    taken.insert(candidate);
    return candidate;
}

}  // namespace

std::vector<GalleryLocale> galleryLocales(const std::vector<std::string>& catalogues) {
    std::set<std::string> taken{"en"};
    std::vector<GalleryLocale> locales{{"", "English", "index.html", "img/en"}};
    for (const std::string& language : catalogues) {
        if (!usableLanguage(language)) continue;
        const std::string id = uniqueId(language, taken);
        locales.push_back({language, language, "index." + id + ".html", "img/" + id});
    }
    return locales;
}

ExtensionLanguage::ExtensionLanguage() {
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    messagesInC_ =
        messages == nullptr || std::string_view(messages) == "C" || std::string_view(messages) == "POSIX";
    for (const std::string_view name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) save(name);
}

ExtensionLanguage::~ExtensionLanguage() {
    for (const SavedVariable& variable : saved_) {
        if (variable.value) {
            ::setenv(variable.name.c_str(), variable.value->c_str(), 1);
        } else {
            ::unsetenv(variable.name.c_str());
        }
    }
}

void ExtensionLanguage::save(std::string_view name) {
    SavedVariable variable{std::string(name), std::nullopt};
    if (const char* value = std::getenv(variable.name.c_str())) variable.value = value;
    saved_.push_back(std::move(variable));
}

void ExtensionLanguage::use(std::string_view language) {
    // "C" in LANGUAGE stops gettext's search at the keys themselves, whatever the user's language.
    ::setenv("LANGUAGE", language.empty() ? "C" : std::string(language).c_str(), 1);
    // gettext ignores LANGUAGE while the messages locale is C; C.UTF-8 changes nothing else the
    // widget draws.
    if (messagesInC_) {
        const char* all = std::getenv("LC_ALL");
        ::setenv(all != nullptr && *all != '\0' ? "LC_ALL" : "LC_MESSAGES", "C.UTF-8", 1);
    }
}

}  // namespace widgetkit
