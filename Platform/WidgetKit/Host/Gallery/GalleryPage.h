#pragma once

// A gallery's page: a static HTML document that shows its pictures at their size in points, each
// with its links over the regions the widget drew them in. It loads nothing but the pictures beside
// it and runs no script.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "UI/Geometry.h"
#include "WidgetKit/Protocol/ExtensionMessages.h"

namespace widgetkit {

struct GalleryPicture {
    std::string caseId;
    std::string caption;  // the case's
    // What it was drawn as, also the words of its caption: "small", "dark", "full-color".
    std::string family;
    std::string appearance;
    std::string renderingMode;
    std::string file;  // relative to the page: "img/en/small-empty-dark-full-color.png"
    ui::Size size;     // in points
    std::optional<std::string> widgetURL;
    std::vector<ReplyLink> links;  // in points, innermost last
    // What a screen reader meets in it, in reading order: the picture's alternative text.
    std::vector<std::string> readOut;
};

// A page in the navigation between the languages.
struct GalleryPageLink {
    std::string file;
    std::string label;
};

struct GalleryPage {
    std::string title;
    std::string language;  // the document's `lang`
    std::string file;
    std::vector<GalleryPicture> pictures;  // grouped by case on the page, in this order
};

// The document. Every text is escaped; a link the page could not follow safely is left out. A
// picture's alternative text is what it reads out, else its caption.
std::string galleryHTML(const GalleryPage& page, std::span<const GalleryPageLink> pages);

// `text` with &, <, >, " and ' as character references: safe in text and in a quoted attribute.
std::string htmlEscaped(std::string_view text);

// Whether `url` may be a link's target on the page: a URL with a scheme that opens something (not
// one that runs script or carries a document of its own: javascript:, vbscript:, data:, file:), and
// no control characters or spaces.
bool linkableURL(std::string_view url);

}  // namespace widgetkit
