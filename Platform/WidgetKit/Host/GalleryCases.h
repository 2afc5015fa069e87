#pragma once

// What the gallery shows of the bundle's widget: the entries the bundle ships for it, each drawn in
// every family, appearance and rendering mode.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace widgetkit {

struct GalleryCase {
    std::string id;       // part of the pictures' file names: letters, digits and '-'
    std::string caption;  // for people, in English
    // The record the entry shows, in its file form (compact JSON); absent for an entry without one.
    std::optional<std::string> record;
};

// The cases in a gallery file: {"cases": [{"id", "caption", "record": <record> | null}, ...]}, ids
// unique and fit for file names. The reason when the text is not such a file.
std::variant<std::vector<GalleryCase>, std::string> galleryCasesFrom(std::string_view json);

// The bundle's gallery file: the one "*.gallery.json" beside the executable, as its entitlements
// travel.
std::optional<std::filesystem::path> bundleGalleryFile();

// The cases of the bundle's gallery file, or why there are none.
std::variant<std::vector<GalleryCase>, std::string> bundleGalleryCases();

}  // namespace widgetkit
