#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "UI/Geometry.h"
#include "WidgetKit/Host/Desktop/WindowContent.h"
#include "WidgetKit/Host/Desktop/WindowPlaces.h"

namespace widgetkit {

// One widget on the desktop: an undecorated window that is exactly its picture, drawn pixel for
// pixel, below other windows and on every workspace. A click opens the link under the pointer (or
// the widget's URL), once for a double click; a right click (or the menu key) asks for the widget's
// menu; a drag moves the window, and the place it is left at is kept for the next start
// (WindowPlaces). Under X11 it is of the desktop type, which window managers leave on screen when
// they show the desktop, and switches between an alpha visual and a shaped window as a compositor
// comes and goes. Under a Wayland compositor with the layer shell it is a surface on the bottom layer
// anchored at the top left; under one without, a plain undecorated window.
//
// Needs GTK initialised (its application started); every call on GTK's thread.
class WidgetWindow {
  public:
    struct Options {
        std::string title;
        std::string placeName;  // the key of the window's saved place: "small"
        ui::Size points;        // the widget's size, for the window's size before a picture comes
        std::optional<std::pair<int, int>> position;  // wins over the saved place
        std::string program;  // the program's name: its layer shell namespace and config folder
        // Where the window goes when neither `position` nor a saved place says (see
        // DefaultWindowPlaces, which stacks a program's windows).
        WindowPlace fallback = DefaultWindowPlaces::kFirst;
        bool shown = true;  // false: kept unmapped until setShown(true)
    };
    struct Handlers {
        std::function<void(const std::string& url)> open;
        std::function<void()> scaleChanged;  // the monitor's scale factor changed: draw again at it
        // A right click or the menu key: `trigger` is the event (null for a key binding), for placing
        // the menu.
        std::function<void(const GdkEvent* trigger)> menu;
    };

    // `app` may be null for a window of no application.
    WidgetWindow(GtkApplication* app, Options options, Handlers handlers);
    WidgetWindow(WidgetWindow&&) noexcept;
    WidgetWindow& operator=(WidgetWindow&&) noexcept;
    ~WidgetWindow();

    // The first call presents the window; later ones redraw it with the new content (and resize and
    // re-shape it when the picture's size or shape changed).
    void show(WindowContent content);

    void setShown(bool shown);
    [[nodiscard]] bool shown() const;

    // Forgets the saved place and moves the window to its fallback place.
    void resetPlace();

    // Whether the window has the alpha visual (false: 24 bits and shaped).
    [[nodiscard]] bool hasAlphaVisual() const;

    // Device pixels per logical pixel of the monitor the window is on: the scale to draw at.
    [[nodiscard]] int monitorScale() const;
    [[nodiscard]] GtkWindow* window() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace widgetkit
