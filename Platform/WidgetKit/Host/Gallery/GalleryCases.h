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

// Where an installed program keeps its data: <executableFolder>/../share/<programName>/, the data
// folder of the prefix whose bin/ holds the executable.
std::filesystem::path installedDataFolder(const std::filesystem::path& executableFolder,
                                          std::string_view programName);

// The one "*.gallery.json" in `folder`; absent when there is none, or more than one.
std::optional<std::filesystem::path> galleryFileIn(const std::filesystem::path& folder);

// The bundle's gallery file: the one beside the executable (a build tree), else the one in its
// installed data folder.
std::optional<std::filesystem::path> bundleGalleryFile();

// The cases of the bundle's gallery file, or why there are none.
std::variant<std::vector<GalleryCase>, std::string> bundleGalleryCases();

}  // namespace widgetkit
