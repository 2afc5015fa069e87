#include "WidgetKit/Host/Gallery/GalleryPage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace widgetkit {

namespace {

// Self-contained: no font, style sheet or script from anywhere else. The background sits between
// the light and the dark desktop, so both kinds of picture stand out from it.
constexpr std::string_view kStyle = R"(
body { margin: 0; padding: 24px; background: #5f6166; color: #f4f4f6;
       font: 14px/1.4 "Inter", "DejaVu Sans", sans-serif; }
h1 { font-size: 22px; margin: 0 0 8px; }
h2 { font-size: 16px; margin: 28px 0 10px; }
nav ul { list-style: none; margin: 0; padding: 0; display: flex; flex-wrap: wrap; gap: 12px; }
nav a { color: #f4f4f6; }
nav a[aria-current="page"] { font-weight: 700; text-decoration: none; }
.pictures { display: flex; flex-wrap: wrap; gap: 20px; align-items: flex-start; }
figure { margin: 0; }
figcaption { margin-top: 6px; font-size: 12px; color: #dcdce0; }
.widget { position: relative; }
.widget img, .widget > a { display: block; }
.widget a.link { position: absolute; }
.widget a.link:hover, .widget a.link:focus { outline: 2px solid #ffd60a; outline-offset: 1px; }
)";

// A length in CSS pixels (a point each): at most three decimals, in the C form whatever the locale.
std::string cssLength(double points) {
    const double rounded = std::round(points * 1000) / 1000;
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      rounded == 0 ? 0.0 : rounded, std::chars_format::fixed, 3);
    std::string text(buffer.data(), result.ptr);
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text + "px";
}

std::string lowercased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

std::string figureCaption(const GalleryPicture& picture) {
    const std::string mode = picture.renderingMode == "full-color" ? "full colour" : picture.renderingMode;
    return picture.caption + " · " + picture.family + ", " + picture.appearance + ", " + mode;
}

// What a reader of the page hears for the picture: what a screen reader meets in the widget, in
// reading order, as one phrase.
std::string alternativeText(const GalleryPicture& picture) {
    if (picture.readOut.empty()) return figureCaption(picture);
    std::string text;
    for (const std::string& label : picture.readOut) {
        if (!text.empty()) text += ", ";
        text += label;
    }
    return text;
}

void appendLink(std::string& html, const ReplyLink& link, ui::Size size) {
    // Only what lies on the picture: a region beyond it would catch clicks meant for its neighbours.
    const double left = std::max(link.rect.x, 0.0);
    const double top = std::max(link.rect.y, 0.0);
    const double right = std::min(link.rect.x + link.rect.width, size.width);
    const double bottom = std::min(link.rect.y + link.rect.height, size.height);
    if (!(right > left && bottom > top) || !linkableURL(link.url)) return;
    const std::string url = htmlEscaped(link.url);
    html += R"(<a class="link" href=")" + url + R"(" title=")" + url + R"(" aria-label=")" + url +
            R"(" style="left:)" + cssLength(left) + ";top:" + cssLength(top) +
            ";width:" + cssLength(right - left) + ";height:" + cssLength(bottom - top) + R"("></a>)";
}

void appendFigure(std::string& html, const GalleryPicture& picture) {
    const std::string width = cssLength(picture.size.width);
    const std::string height = cssLength(picture.size.height);
    const std::string caption = htmlEscaped(figureCaption(picture));
    html += R"(<figure data-case=")" + htmlEscaped(picture.caseId) + R"(" data-family=")" +
            htmlEscaped(picture.family) + R"(" data-appearance=")" + htmlEscaped(picture.appearance) +
            R"(" data-mode=")" + htmlEscaped(picture.renderingMode) + R"(" style="width:)" + width + R"(">)";
    html += R"(<div class="widget" style="width:)" + width + ";height:" + height + R"(">)";
    // The picture at its size in points, whatever its pixels: the links' regions are in points.
    const std::string image = R"(<img src=")" + htmlEscaped(picture.file) + R"(" alt=")" +
                              htmlEscaped(alternativeText(picture)) + R"(" style="width:)" + width +
                              ";height:" + height + R"(">)";
    if (picture.widgetURL && linkableURL(*picture.widgetURL)) {
        html +=
            R"(<a class="widget-url" href=")" + htmlEscaped(*picture.widgetURL) + R"(">)" + image + "</a>";
    } else {
        html += image;
    }
    for (const ReplyLink& link : picture.links) appendLink(html, link, picture.size);
    html += "</div><figcaption>" + caption + "</figcaption></figure>\n";
}

}  // namespace

std::string htmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

bool linkableURL(std::string_view url) {
    // A scheme as URLs spell it: a letter, then letters, digits, '+', '-' or '.', then ':'.
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(url.front())) return false;
    for (const char c : url.substr(0, colon)) {
        if (!(isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    }
    // Spaces and control characters would be dropped or read differently by a browser.
    if (std::any_of(url.begin(), url.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7f;
        })) {
        return false;
    }
    const std::string scheme = lowercased(url.substr(0, colon));
    return scheme != "javascript" && scheme != "vbscript" && scheme != "data" && scheme != "file";
}

std::string galleryHTML(const GalleryPage& page, std::span<const GalleryPageLink> pages) {
    const std::string title = htmlEscaped(page.title);
    std::string html = "<!DOCTYPE html>\n<html lang=\"" + htmlEscaped(page.language) +
                       "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title + "</title>\n<style>" +
                       std::string(kStyle) + "</style>\n</head>\n<body>\n<header>\n<h1>" + title + "</h1>\n";
    html += "<nav aria-label=\"Languages\"><ul>";
    for (const GalleryPageLink& link : pages) {
        html += "<li><a href=\"" + htmlEscaped(link.file) + "\"" +
                (link.file == page.file ? " aria-current=\"page\"" : "") + ">" + htmlEscaped(link.label) +
                "</a></li>";
    }
    html += "</ul></nav>\n</header>\n<main>\n";
    // One section per case, in the order the pictures come.
    std::vector<std::string> shown;
    for (const GalleryPicture& picture : page.pictures) {
        if (std::find(shown.begin(), shown.end(), picture.caseId) != shown.end()) continue;
        shown.push_back(picture.caseId);
        html += "<section id=\"case-" + htmlEscaped(picture.caseId) + "\">\n<h2>" +
                htmlEscaped(picture.caption) + "</h2>\n<div class=\"pictures\">\n";
        for (const GalleryPicture& same : page.pictures) {
            if (same.caseId == picture.caseId) appendFigure(html, same);
        }
        html += "</div>\n</section>\n";
    }
    html += "</main>\n</body>\n</html>\n";
    return html;
}

}  // namespace widgetkit
