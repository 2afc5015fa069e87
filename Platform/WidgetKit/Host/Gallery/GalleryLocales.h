#pragma once

// The languages a gallery has a page for, and the environment that makes an extension speak one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgetkit {

struct GalleryLocale {
    // The value of LANGUAGE, a catalogue folder's name ("de", "en@pseudo"); empty for English, the
    // keys' own wording.
    std::string language;
    std::string label;        // the navigation's text
    std::string pageFile;     // "index.html" for English, else "index.<id>.html"
    std::string imageFolder;  // "img/<id>"
};

// English first, then one locale for every catalogue of the main bundle whose folder name can be a
// LANGUAGE entry; ids made of letters, digits, '_' and '-', each used once.
std::vector<GalleryLocale> galleryLocales(const std::vector<std::string>& catalogues);

// The language of the extensions started while it lives: they inherit the host's environment, so it
// sets LANGUAGE there, and puts back what it changed when it ends.
class ExtensionLanguage {
  public:
    ExtensionLanguage();
    ExtensionLanguage(const ExtensionLanguage&) = delete;
    ExtensionLanguage& operator=(const ExtensionLanguage&) = delete;
    ~ExtensionLanguage();

    // Empty: English.
    void use(std::string_view language);

  private:
    struct SavedVariable {
        std::string name;
        std::optional<std::string> value;
    };
    void save(std::string_view name);

    std::vector<SavedVariable> saved_;
    bool messagesInC_ = false;
};

}  // namespace widgetkit
