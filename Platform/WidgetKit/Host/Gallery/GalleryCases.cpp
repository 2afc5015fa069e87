/*
 * Finds the bundle's one gallery file and turns its JSON into a list of cases. bundleGalleryCases
 * drives it: bundleGalleryFile looks beside the executable and then in the installed data folder,
 * the text is read whole, and galleryCasesFrom checks it. One bad case rejects the whole file, and
 * each failure along the way becomes a sentence for the caller to show.
 */
#include "WidgetKit/Host/Gallery/GalleryCases.h"

#include <set>
#include <system_error>
#include <utility>

#include <simdjson.h>

#include "Foundation/FileIO.h"
#include "WidgetKit/Sandbox/SandboxStartup.h"

namespace widgetkit {

namespace {

constexpr std::string_view kGallerySuffix = ".gallery.json";

// Capitals are refused: "rain-2" passes, "Rain-2" does not.
bool fitForFileName(std::string_view id) {
    return !id.empty() &&
           id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string_view::npos;
}

}  // namespace

std::filesystem::path installedDataFolder(const std::filesystem::path& executableFolder,
                                          std::string_view programName) {
    // Works on the text of the path alone: /usr/bin and "clock" give /usr/share/clock. The folder
    // must come without a trailing slash, since parent_path would then strip only the slash.
    return (executableFolder.parent_path() / "share" / std::filesystem::path(programName)).lexically_normal();
}

std::variant<std::vector<GalleryCase>, std::string> galleryCasesFrom(std::string_view json) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS) {
        return std::string("it is not JSON");
    }
    simdjson::dom::array list;
    // A root that is not an object fails here too, with the same reason.
    if (root["cases"].get(list) != simdjson::SUCCESS) return std::string("it has no \"cases\" list");
    std::vector<GalleryCase> cases;
    std::set<std::string, std::less<>> ids;
    for (const simdjson::dom::element item : list) {
        std::string_view id;
        std::string_view caption;
        simdjson::dom::element record;
        // "record" must be present even for an entry without one, which states it as null.
        if (item["id"].get(id) != simdjson::SUCCESS || item["caption"].get(caption) != simdjson::SUCCESS ||
            item["record"].get(record) != simdjson::SUCCESS) {
            return std::string("a case lacks its \"id\", \"caption\" or \"record\"");
        }
        // emplace runs only for a fit id, and its `second` is false when an earlier case has the
        // same one.
        if (!fitForFileName(id) || !ids.emplace(id).second) {
            return "the case id '" + std::string(id) + "' is repeated or not fit for a file name";
        }
        // The views point into the parser's memory, which ends with this call, so the case takes
        // copies.
        GalleryCase galleryCase{std::string(id), std::string(caption), std::nullopt};
        if (!record.is_null()) galleryCase.record = simdjson::minify(record);
        cases.push_back(std::move(galleryCase));
    }
    if (cases.empty()) return std::string("it lists no case");
    return cases;
}

std::optional<std::filesystem::path> galleryFileIn(const std::filesystem::path& folder) {
    std::error_code error;
    std::optional<std::filesystem::path> found;
    for (auto item = std::filesystem::directory_iterator(folder, error);
         !error && item != std::filesystem::directory_iterator(); item.increment(error)) {
        const std::string name = item->path().filename().string();
        // The strict comparison demands something before the suffix: a file named just
        // ".gallery.json" is passed over.
        if (name.size() > kGallerySuffix.size() && name.ends_with(kGallerySuffix)) {
            if (found) return std::nullopt;  // which of two would be a guess
            found = item->path();
        }
    }
    return found;
}

std::optional<std::filesystem::path> bundleGalleryFile() {
    const auto executable = executablePath();
    if (!executable) return std::nullopt;
    // Two gallery files beside the executable count as none, so the search goes on to the
    // installed folder.
    if (auto beside = galleryFileIn(executable->parent_path())) return beside;
    return galleryFileIn(installedDataFolder(executable->parent_path(), executable->filename().string()));
}

std::variant<std::vector<GalleryCase>, std::string> bundleGalleryCases() {
    const std::optional<std::filesystem::path> file = bundleGalleryFile();
    if (!file) {
        return std::string(
            "the bundle ships no gallery file (one *.gallery.json beside the executable or in "
            "<prefix>/share/<program>/)");
    }
    std::error_code error;
    const std::optional<std::string> text = foundation::readWholeFile(*file, error);
    if (!text) return "cannot read the gallery file '" + file->string() + "': " + error.message();
    auto cases = galleryCasesFrom(*text);
    // On failure the variant holds the reason, which is given the file's path here because
    // galleryCasesFrom sees only the text.
    if (auto* reason = std::get_if<std::string>(&cases)) {
        return "'" + file->string() + "' is not a gallery file: " + *reason;
    }
    return cases;
}

}  // namespace widgetkit
