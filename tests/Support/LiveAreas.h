#pragma once

// The places of a rendering that show the free space, read live by every render, so that two
// pictures of the same widget drawn a moment apart may differ there: the line of the free-space
// text and the disk bar, from its layout dump (in points: pixels at scale 1).

#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

#include <simdjson.h>

namespace desktop_test {

struct Area {
    double x, y, width, height;
    [[nodiscard]] bool contains(int px, int py) const {
        return px + 1 > x && px < x + width && py + 1 > y && py < y + height;
    }
};

inline void collectLiveAreas(const simdjson::dom::element& node, std::vector<Area>& areas) {
    std::string_view type;
    std::string_view text;
    simdjson::dom::array frame;
    if (node["type"].get(type) == simdjson::SUCCESS && node["frame"].get(frame) == simdjson::SUCCESS &&
        frame.size() == 4) {
        const bool live =
            type == "DiskBar" || (type == "Text" && node["text"].get(text) == simdjson::SUCCESS &&
                                  text.find(" free") != std::string_view::npos);
        if (live) {
            Area area{frame.at(0).get_double().value(), frame.at(1).get_double().value(),
                      frame.at(2).get_double().value(), frame.at(3).get_double().value()};
            // Another free space is another width of text: the whole line, which holds nothing else.
            if (type == "Text") area.width = std::numeric_limits<double>::infinity();
            areas.push_back(area);
        }
    }
    simdjson::dom::array children;
    if (node["children"].get(children) == simdjson::SUCCESS) {
        for (const auto child : children) collectLiveAreas(child, areas);
    }
}

inline std::vector<Area> liveAreas(const std::filesystem::path& layout) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    std::vector<Area> areas;
    if (parser.load(layout.string()).get(root) == simdjson::SUCCESS) collectLiveAreas(root, areas);
    return areas;
}

}  // namespace desktop_test
