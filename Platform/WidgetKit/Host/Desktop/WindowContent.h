#pragma once

#include <optional>
#include <string>
#include <vector>

#include "UI/Accessibility.h"
#include "UI/Geometry.h"

namespace widgetkit {

// A clickable area of a window's picture, in points.
struct WindowLink {
    ui::Rect rect;
    std::string url;

    friend bool operator==(const WindowLink&, const WindowLink&) = default;
};

// What a widget window shows: one picture and where a click on it leads.
struct WindowContent {
    // The picture in device pixels: premultiplied ARGB32 in native byte order, exactly the rows of a
    // Cairo CAIRO_FORMAT_ARGB32 image, `pixelStride` bytes apart.
    int pixelWidth = 0;
    int pixelHeight = 0;
    int pixelStride = 0;
    std::string pixels;
    double scale = 1;  // device pixels per point of the picture

    std::vector<WindowLink> links;         // innermost last
    std::optional<std::string> widgetURL;  // opened by a click anywhere else

    // What a screen reader meets in the picture: its elements in the widget's container (named by
    // the widget, its action the widget URL), frames in widget points, the widget's top left at
    // (0, 0), as the picture's points. Absent: a container named by the window's title, whose action
    // opens `widgetURL`.
    std::optional<ui::AccessibilityElement> accessibility;

    // Whether the pixels fill the picture's size at its stride, in a form Cairo takes as it is. A
    // window shows nothing for a picture that does not.
    [[nodiscard]] bool hasValidPicture() const;

    // The URL a click at `point` (in points) opens: the innermost link there, else the widget URL.
    [[nodiscard]] std::optional<std::string> urlAt(ui::Point point) const;
    [[nodiscard]] bool hasLinkAt(ui::Point point) const;
};

}  // namespace widgetkit
