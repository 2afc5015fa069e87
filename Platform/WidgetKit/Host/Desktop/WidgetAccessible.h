#pragma once

// What a screen reader meets in a widget window, through ATK (which atk-bridge carries to AT-SPI):
// the window's drawing area is the widget's container, named by the widget, whose action opens the
// widget URL, and holds one accessible object per element of the picture's accessibility tree,
// with its role, its label as name, its place on screen and, for a button, the action that opens
// its link. Nothing here takes the keyboard focus: readers reach the widget through their own
// review of the screen.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "UI/Accessibility.h"

namespace widgetkit {

// What the reader is told of one picture.
struct AccessibleContent {
    // The picture's elements in a container (its root, whose children the area holds). Without one
    // the area is a container of no elements named `fallbackName` whose action opens `fallbackURL`.
    std::optional<ui::AccessibilityElement> tree;
    std::string fallbackName;
    std::optional<std::string> fallbackURL;
    // Device pixels per point of the picture: with the area's scale factor, where a point is drawn.
    double devicePixelsPerPoint = 1;
};

// A drawing area whose accessible is the widget's container. `open` is called, on GTK's thread
// once the reader's call has returned, with the URL of an activated element: what a click there
// does. Floating, as gtk_drawing_area_new's.
GtkWidget* accessibleDrawingAreaNew(std::function<void(const std::string& url)> open);

// Replaces what the area's accessible holds and tells the readers: an element keeps its object
// (its name, place and link updated, each change announced) where the new tree has the same shape,
// else the old objects are removed and new ones added. Does nothing for another widget.
void setAccessibleContent(GtkWidget* area, const AccessibleContent& content);

}  // namespace widgetkit
