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
// the widget's URL); a drag moves the window, and the place it is left at is kept for the next start
// (WindowPlaces). Under a Wayland compositor with the layer shell it is a surface on the bottom layer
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
    };
    struct Handlers {
        std::function<void(const std::string& url)> open;
        std::function<void()> scaleChanged;  // the monitor's scale factor changed: draw again at it
    };

    // `app` may be null for a window of no application.
    WidgetWindow(GtkApplication* app, Options options, Handlers handlers);
    WidgetWindow(WidgetWindow&&) noexcept;
    WidgetWindow& operator=(WidgetWindow&&) noexcept;
    ~WidgetWindow();

    // The first call presents the window; later ones redraw it with the new content (and resize and
    // re-shape it when the picture's size or shape changed).
    void show(WindowContent content);

    // Device pixels per logical pixel of the monitor the window is on: the scale to draw at.
    [[nodiscard]] int monitorScale() const;
    [[nodiscard]] GtkWindow* window() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace widgetkit
