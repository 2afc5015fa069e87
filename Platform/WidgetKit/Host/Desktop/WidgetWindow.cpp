#include "WidgetKit/Host/Desktop/WidgetWindow.h"

#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "WidgetKit/Host/Desktop/MonitorNames.h"
#include "WidgetKit/Host/Desktop/WidgetAccessible.h"
#include "WidgetKit/Host/Desktop/WindowPlaces.h"

namespace widgetkit {
namespace {

// A drag sends a stream of configure events; the place is saved once it has rested this long.
constexpr guint kSaveDelayMilliseconds = 300;

bool isX11(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
    return GDK_IS_X11_DISPLAY(display);
#else
    (void)display;
    return false;
#endif
}

// Whether the compositor offers the layer shell. Asked of the registry first: the library's own
// check warns on stderr where it is missing, as on most desktops.
bool hasLayerShell(GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
    return GDK_IS_WAYLAND_DISPLAY(display) &&
           gdk_wayland_display_query_registry(display, "zwlr_layer_shell_v1") && gtk_layer_is_supported();
#else
    (void)display;
    return false;
#endif
}

// The display's monitors and their work areas (what panels and docks leave of each; under Wayland
// the whole monitor), in the desktop's logical pixels. `leaving`, a monitor going away, is left out.
struct Monitors {
    std::vector<GdkMonitor*> handles;
    std::vector<ScreenArea> areas;

    [[nodiscard]] std::vector<NamedScreenArea> named() const {
        std::vector<NamedScreenArea> all;
        for (std::size_t i = 0; i < handles.size(); ++i) all.push_back({monitorName(handles[i]), areas[i]});
        return all;
    }
};

Monitors displayMonitors(GdkDisplay* display, GdkMonitor* leaving = nullptr) {
    Monitors monitors;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (monitor == nullptr || monitor == leaving) continue;
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        monitors.handles.push_back(monitor);
        monitors.areas.push_back(ScreenArea{area.x, area.y, area.width, area.height});
    }
    return monitors;
}

// The double click's time and distance, from the desktop's settings.
std::pair<guint32, int> doubleClickLimits(GtkWidget* widget) {
    gint time = 400;
    gint distance = 5;
    g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &time, "gtk-double-click-distance",
                 &distance, nullptr);
    return {static_cast<guint32>(std::max(time, 0)), std::max(distance, 0)};
}

int logicalLength(int pixels, int scale) {
    return (pixels + scale - 1) / std::max(scale, 1);
}

int logicalLength(double points) {
    return std::isfinite(points) && points > 0 ? static_cast<int>(std::min(std::ceil(points), 32767.0)) : 1;
}

}  // namespace

struct WidgetWindow::State {
    WidgetWindow::Options options;
    WidgetWindow::Handlers handlers;

    GtkWindow* window = nullptr;  // a reference of our own: valid even after someone destroyed it
    GtkWidget* area = nullptr;
    GdkScreen* screen = nullptr;
    GdkDisplay* display = nullptr;
    gulong compositedHandler = 0;
    gulong monitorRemovedHandler = 0;
    bool destroyed = false;
    bool x11 = false;
    bool layerShell = false;
    bool transparent = false;  // an RGBA visual: corners can be see-through where a compositor runs
    bool presented = false;
    bool shownByUser = true;

    WindowContent content;
    cairo_surface_t* picture = nullptr;  // over content.pixels

    WindowPlace place;
    std::optional<WindowPlaces> places;
    bool movedByUser = false;
    bool positionSaved = false;  // a place the command line gave is saved once it is on screen
    guint saveTimer = 0;
    // On the layer shell: the output the surface is on (a reference of our own, or null for the
    // compositor's choice), and where a drag took the window from.
    GdkMonitor* layerMonitor = nullptr;
    WindowPlace dragStart;

    // A press of button 1 that may still become a click: where it was, in the area and on the screen.
    bool pressed = false;
    bool pressOpens = false;  // false for the later presses of a double click
    double pressX = 0;
    double pressY = 0;
    double pressRootX = 0;
    double pressRootY = 0;
    // The press before, which a press within the double click's time and distance repeats.
    std::optional<guint32> lastPressTime;
    double lastPressRootX = 0;
    double lastPressRootY = 0;
    // A drag that moves the window itself: where the pointer holds it, from its top left.
    bool dragging = false;
    double dragOffsetX = 0;
    double dragOffsetY = 0;

    GdkCursor* linkCursor = nullptr;
    bool showsLinkCursor = false;

    State(GtkApplication* app, Options givenOptions, Handlers givenHandlers);
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    void connectSignals();
    void applyDesktopHints();
    void present();
    void moveOnScreen(GdkMonitor* leaving = nullptr);
    void setLayerMonitor(GdkMonitor* monitor);
    void setLayerMargins();
    void followPointer(double x, double y);
    void monitorRemoved(GdkMonitor* monitor);
    [[nodiscard]] std::pair<int, int> logicalSize() const;
    void compositedChanged();
    void useAlphaVisual(bool alpha);
    void setContent(WindowContent newContent);
    void dropPicture();
    void rebuildPicture();
    void fitSize();
    void reshape();
    void draw(cairo_t* cr) const;

    [[nodiscard]] ui::Point pointAt(double x, double y) const;
    void press(GdkEventButton* event);
    void release(const GdkEventButton& event);
    void motion(const GdkEventMotion& event);
    void configured();
    void scaleChanged();
    void savePlace();
};

WidgetWindow::State::State(GtkApplication* app, Options givenOptions, Handlers givenHandlers)
    : options(std::move(givenOptions)), handlers(std::move(givenHandlers)) {
    // GTK's start has set the class to the program name capitalised; the desktop entry names it as is.
    if (!options.program.empty()) gdk_set_program_class(options.program.c_str());
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    g_object_ref(window);
    if (app != nullptr) gtk_window_set_application(window, app);
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);

    display = gtk_widget_get_display(GTK_WIDGET(window));
    screen = gtk_widget_get_screen(GTK_WIDGET(window));
    x11 = isX11(display);
    layerShell = hasLayerShell(display);

    shownByUser = options.shown;

    // The visual is fixed at realisation; where no compositor runs, the shape cuts the corners. A
    // compositor that comes or goes later has the window made again (compositedChanged).
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
        visual != nullptr && gdk_screen_is_composited(screen)) {
        gtk_widget_set_visual(GTK_WIDGET(window), visual);
        transparent = true;
    }

    // The desktop type: openbox and xfwm4 leave it on screen when they show the desktop, and keep it
    // below normal windows even when it is clicked (a dock is raised by a click; a normal, utility
    // or notification window is hidden with the others). Such a window is not moved by the window
    // manager: a drag moves it itself. Set before realisation, as window managers read it at map.
    if (x11) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DESKTOP);
    applyDesktopHints();

    if (layerShell) {
        gtk_layer_init_for_window(window);
        gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_BOTTOM);
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
        gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
        if (!options.program.empty()) gtk_layer_set_namespace(window, options.program.c_str());
    }

    // Its accessible is the widget's container for screen readers; an action there is a click.
    area = accessibleDrawingAreaNew([this](const std::string& url) {
        if (handlers.open) handlers.open(url);
    });
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    gtk_container_add(GTK_CONTAINER(window), area);

    // 1. Asked for, 2. saved (on its output, where that output is still there), 3. the caller's
    // fallback; brought onto a monitor when presented.
    places = WindowPlaces::forProgram(options.program);
    std::optional<WindowPlace> saved;
    if (places) saved = places->saved(options.placeName);
    if (saved) {
        saved =
            savedPlaceNow(*saved, places->savedOnOutput(options.placeName), displayMonitors(display).named());
    }
    std::optional<WindowPlace> requested;
    if (options.position) requested = WindowPlace{options.position->first, options.position->second};
    place = chooseWindowPlace(requested, saved, options.fallback);

    fitSize();
    connectSignals();
}

WidgetWindow::State::~State() {
    if (saveTimer != 0) {
        g_source_remove(saveTimer);
        savePlace();
    }
    if (compositedHandler != 0) g_signal_handler_disconnect(screen, compositedHandler);
    if (monitorRemovedHandler != 0) g_signal_handler_disconnect(display, monitorRemovedHandler);
    if (layerMonitor != nullptr) g_object_unref(layerMonitor);
    if (!destroyed) gtk_widget_destroy(GTK_WIDGET(window));
    g_object_unref(window);
    if (picture != nullptr) cairo_surface_destroy(picture);
    if (linkCursor != nullptr) g_object_unref(linkCursor);
}

void WidgetWindow::State::connectSignals() {
    g_signal_connect(
        window, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<State*>(data)->destroyed = true; }), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
                         static_cast<State*>(data)->configured();
                         return gboolean{FALSE};
                     }),
                     this);
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                         static_cast<State*>(data)->scaleChanged();
                     }),
                     this);
    g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer data) {
                         static_cast<const State*>(data)->draw(cr);
                         return gboolean{TRUE};
                     }),
                     this);
    g_signal_connect(area, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) {
                         static_cast<State*>(data)->press(event);
                         return gboolean{TRUE};
                     }),
                     this);
    g_signal_connect(area, "button-release-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) {
                         static_cast<State*>(data)->release(*event);
                         return gboolean{TRUE};
                     }),
                     this);
    g_signal_connect(area, "motion-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer data) {
                         static_cast<State*>(data)->motion(*event);
                         return gboolean{TRUE};
                     }),
                     this);
    // Shift+F10 and the menu key, bound on the window where no child has the focus.
    g_signal_connect(window, "popup-menu", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         const auto* state = static_cast<State*>(data);
                         if (!state->handlers.menu) return gboolean{FALSE};
                         state->handlers.menu(nullptr);
                         return gboolean{TRUE};
                     }),
                     this);
    compositedHandler = g_signal_connect(
        screen, "composited-changed",
        G_CALLBACK(+[](GdkScreen*, gpointer data) { static_cast<State*>(data)->compositedChanged(); }), this);
    monitorRemovedHandler = g_signal_connect(display, "monitor-removed",
                                             G_CALLBACK(+[](GdkDisplay*, GdkMonitor* monitor, gpointer data) {
                                                 static_cast<State*>(data)->monitorRemoved(monitor);
                                             }),
                                             this);
}

// A widget is part of the desktop: below the windows, on every workspace, in no task list, and it
// never takes the keyboard. GTK keeps the state a window manager left at unmap: set again before
// every map.
void WidgetWindow::State::applyDesktopHints() {
    gtk_window_set_keep_below(window, TRUE);
    gtk_window_stick(window);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);
}

void WidgetWindow::State::present() {
    moveOnScreen();
    gtk_widget_show_all(GTK_WIDGET(window));
    presented = true;
    // A place the command line gave is where the user wants the widget: the next start keeps it.
    if (options.position && !positionSaved) {
        positionSaved = true;
        savePlace();
    }
}

std::pair<int, int> WidgetWindow::State::logicalSize() const {
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(area, &width, &height);
    return {width, height};
}

// To the window's place, brought onto a monitor (the whole window in one monitor's work area). On
// the layer shell the place is in the desktop's layout: the surface goes to the output holding it,
// with the place from that output's corner as its margins.
void WidgetWindow::State::moveOnScreen(GdkMonitor* leaving) {
    if (layerShell || x11) {
        const auto [width, height] = logicalSize();
        const Monitors monitors = displayMonitors(display, leaving);
        place = placeOnMonitor(place, width, height, monitors.areas);
        if (layerShell) {
            const std::optional<std::size_t> chosen = monitorForPlace(place, width, height, monitors.areas);
            setLayerMonitor(chosen ? monitors.handles[*chosen] : nullptr);
            setLayerMargins();
            return;
        }
    }
    gtk_window_move(window, place.x, place.y);
}

void WidgetWindow::State::setLayerMonitor(GdkMonitor* monitor) {
    if (monitor == layerMonitor) return;
    if (layerMonitor != nullptr) g_object_unref(layerMonitor);
    layerMonitor = monitor != nullptr ? GDK_MONITOR(g_object_ref(monitor)) : nullptr;
    // A mapped surface is made again on the other output.
    gtk_layer_set_monitor(window, layerMonitor);
}

void WidgetWindow::State::setLayerMargins() {
    GdkRectangle origin{0, 0, 0, 0};
    if (layerMonitor != nullptr) gdk_monitor_get_workarea(layerMonitor, &origin);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, place.x - origin.x);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, place.y - origin.y);
}

// A drag on the layer shell, which tells no surface where it is. While a button is held, the
// compositor reports the pointer from where the surface was at the press (so does sway, which keeps
// the surface of the press under the pointer): the window moves by as much as the pointer moved
// from the press. Reported that way, a motion that crossed a move still in flight counts once.
void WidgetWindow::State::followPointer(double x, double y) {
    const WindowPlace next{dragStart.x + static_cast<int>(std::lround(x - pressX)),
                           dragStart.y + static_cast<int>(std::lround(y - pressY))};
    if (next == place) return;
    place = next;
    setLayerMargins();
}

// A monitor went away (unplugged, switched off): a window on it goes to the nearest that remains,
// for this session only; its saved place stays, for when the monitor comes back.
void WidgetWindow::State::monitorRemoved(GdkMonitor* monitor) {
    if (destroyed || !presented) return;
    if (layerShell) {
        if (monitor != layerMonitor && layerMonitor != nullptr) return;
        if (layerMonitor != nullptr) g_object_unref(layerMonitor);
        layerMonitor = nullptr;
    } else if (x11) {
        gtk_window_get_position(window, &place.x, &place.y);
    } else {
        return;
    }
    moveOnScreen(monitor);
}

// A compositor started or stopped (the owner of _NET_WM_CM_S<screen> changed): the alpha visual
// where one blends, else a shaped window; the other visual needs the window made again.
void WidgetWindow::State::compositedChanged() {
    if (x11) {
        const bool alpha = gdk_screen_get_rgba_visual(screen) != nullptr && gdk_screen_is_composited(screen);
        if (alpha != transparent) useAlphaVisual(alpha);
    }
    reshape();
}

void WidgetWindow::State::useAlphaVisual(bool alpha) {
    GtkWidget* widget = GTK_WIDGET(window);
    const bool mapped = gtk_widget_get_visible(widget);
    if (gtk_widget_get_realized(widget)) {
        if (presented) gtk_window_get_position(window, &place.x, &place.y);
        gtk_widget_hide(widget);
        gtk_widget_unrealize(widget);
    }
    GdkVisual* visual = alpha ? gdk_screen_get_rgba_visual(screen) : gdk_screen_get_system_visual(screen);
    gtk_widget_set_visual(widget, visual);
    transparent = alpha;
    // The cursor was set on the old window.
    showsLinkCursor = false;
    applyDesktopHints();
    if (mapped) {
        gtk_window_move(window, place.x, place.y);
        gtk_widget_show_all(widget);
    }
}

void WidgetWindow::State::setContent(WindowContent newContent) {
    // The surface reads the old pixels: it goes before they do.
    dropPicture();
    content = std::move(newContent);
    rebuildPicture();
    fitSize();
    reshape();
    gtk_widget_queue_draw(area);
    setAccessibleContent(
        area, AccessibleContent{content.accessibility, options.title, content.widgetURL, content.scale});
}

void WidgetWindow::State::dropPicture() {
    if (picture == nullptr) return;
    cairo_surface_destroy(picture);
    picture = nullptr;
}

void WidgetWindow::State::rebuildPicture() {
    dropPicture();
    if (!content.hasValidPicture()) return;
    picture = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(content.pixels.data()),
                                                  CAIRO_FORMAT_ARGB32, content.pixelWidth,
                                                  content.pixelHeight, content.pixelStride);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        picture = nullptr;
        return;
    }
    // One pixel of the picture is one device pixel of the window.
    const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    cairo_surface_set_device_scale(picture, scale, scale);
}

void WidgetWindow::State::fitSize() {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    if (picture != nullptr) {
        gtk_widget_set_size_request(area, logicalLength(content.pixelWidth, scale),
                                    logicalLength(content.pixelHeight, scale));
    } else {
        gtk_widget_set_size_request(area, logicalLength(options.points.width),
                                    logicalLength(options.points.height));
    }
}

// The picture's alpha is the window's shape: clicks in a transparent corner go to what is below, and
// where no compositor blends the corners, the X server cuts them.
void WidgetWindow::State::reshape() {
    cairo_region_t* region = picture != nullptr ? gdk_cairo_region_create_from_surface(picture) : nullptr;
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window), region);
    const bool cutCorners = x11 && (!transparent || !gdk_screen_is_composited(screen));
    gtk_widget_shape_combine_region(GTK_WIDGET(window), cutCorners ? region : nullptr);
    if (region != nullptr) cairo_region_destroy(region);
}

void WidgetWindow::State::draw(cairo_t* cr) const {
    // Replace, not blend: what is not the picture stays transparent.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (picture == nullptr) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        return;
    }
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
}

ui::Point WidgetWindow::State::pointAt(double x, double y) const {
    const double devicePixels = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    const double perPoint = content.scale > 0 ? content.scale : 1;
    return ui::Point{x * devicePixels / perPoint, y * devicePixels / perPoint};
}

void WidgetWindow::State::press(GdkEventButton* event) {
    // A double press arrives as a press, a press and a GDK_2BUTTON_PRESS: the presses count.
    if (event->type != GDK_BUTTON_PRESS) return;
    if (event->button == GDK_BUTTON_SECONDARY) {
        if (handlers.menu) handlers.menu(reinterpret_cast<const GdkEvent*>(event));
        return;
    }
    if (event->button != GDK_BUTTON_PRIMARY) return;
    // A press soon after the one before, near it, is the same click again: a double click opens once.
    const auto [doubleTime, doubleDistance] = doubleClickLimits(area);
    const bool repeats = lastPressTime && event->time - *lastPressTime <= doubleTime &&
                         std::abs(event->x_root - lastPressRootX) <= doubleDistance &&
                         std::abs(event->y_root - lastPressRootY) <= doubleDistance;
    lastPressTime = event->time;
    lastPressRootX = event->x_root;
    lastPressRootY = event->y_root;
    pressed = true;
    pressOpens = !repeats;
    pressX = event->x;
    pressY = event->y;
    pressRootX = event->x_root;
    pressRootY = event->y_root;
}

void WidgetWindow::State::release(const GdkEventButton& event) {
    if (event.button != GDK_BUTTON_PRIMARY) return;
    if (dragging) {
        dragging = false;
        if (layerShell) {
            followPointer(event.x, event.y);
            // Where it was let go, brought onto the output it is most on, and kept.
            moveOnScreen();
            savePlace();
        }
        return;
    }
    if (!pressed) return;
    pressed = false;
    if (!pressOpens || gtk_drag_check_threshold(area, static_cast<int>(pressX), static_cast<int>(pressY),
                                                static_cast<int>(event.x), static_cast<int>(event.y))) {
        return;
    }
    const std::optional<std::string> url = content.urlAt(pointAt(pressX, pressY));
    if (url && handlers.open) handlers.open(*url);
}

void WidgetWindow::State::motion(const GdkEventMotion& event) {
    const bool overLink = content.hasLinkAt(pointAt(event.x, event.y));
    if (overLink != showsLinkCursor) {
        if (overLink && linkCursor == nullptr) {
            linkCursor = gdk_cursor_new_from_name(gtk_widget_get_display(area), "pointer");
        }
        gdk_window_set_cursor(gtk_widget_get_window(area), overLink ? linkCursor : nullptr);
        showsLinkCursor = overLink;
    }
    if ((event.state & GDK_BUTTON1_MASK) == 0) {
        dragging = false;
        return;
    }
    // The press's implicit grab sends the motions here wherever the pointer goes.
    if (dragging && layerShell) {
        followPointer(event.x, event.y);
        return;
    }
    if (dragging) {
        gtk_window_move(window, static_cast<int>(std::lround(event.x_root - dragOffsetX)),
                        static_cast<int>(std::lround(event.y_root - dragOffsetY)));
        return;
    }
    if (!pressed) return;
    if (!gtk_drag_check_threshold(area, static_cast<int>(pressX), static_cast<int>(pressY),
                                  static_cast<int>(event.x), static_cast<int>(event.y))) {
        return;
    }
    // Past the threshold the press is a drag, never a click. A layer surface is placed by its
    // margins, not moved by the compositor: they follow the pointer.
    pressed = false;
    movedByUser = true;
    if (layerShell) {
        dragging = true;
        dragStart = place;
        followPointer(event.x, event.y);
        return;
    }
    if (x11) {
        // Window managers do not move a desktop window: it follows the pointer from where it was held.
        int x = 0;
        int y = 0;
        gtk_window_get_position(window, &x, &y);
        dragging = true;
        dragOffsetX = pressRootX - x;
        dragOffsetY = pressRootY - y;
        gtk_window_move(window, static_cast<int>(std::lround(event.x_root - dragOffsetX)),
                        static_cast<int>(std::lround(event.y_root - dragOffsetY)));
        return;
    }
    gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, static_cast<int>(pressRootX),
                               static_cast<int>(pressRootY), event.time);
}

// Only X11 tells a window where it is; a place is saved once the user has moved the window.
void WidgetWindow::State::configured() {
    if (!x11 || !movedByUser) return;
    WindowPlace now;
    gtk_window_get_position(window, &now.x, &now.y);
    if (now == place) return;
    place = now;
    if (saveTimer != 0) g_source_remove(saveTimer);
    saveTimer = g_timeout_add(
        kSaveDelayMilliseconds,
        +[](gpointer data) {
            auto* state = static_cast<State*>(data);
            state->saveTimer = 0;
            state->savePlace();
            return gboolean{G_SOURCE_REMOVE};
        },
        this);
}

void WidgetWindow::State::savePlace() {
    if (!places) return;
    // With the output it is on, and where on it, so that it comes back there.
    std::optional<OutputPlace> onOutput;
    const auto [width, height] = logicalSize();
    const Monitors monitors = displayMonitors(display);
    if (const std::optional<std::size_t> chosen = monitorForPlace(place, width, height, monitors.areas)) {
        const ScreenArea& monitor = monitors.areas[*chosen];
        std::string name = monitorName(monitors.handles[*chosen]);
        if (!name.empty()) {
            onOutput = OutputPlace{std::move(name), {place.x - monitor.x, place.y - monitor.y}};
        }
    }
    if (const std::optional<std::string> failure = places->save(options.placeName, place, onOutput)) {
        std::fprintf(stderr, "%s: %s\n", options.program.c_str(), failure->c_str());
    }
}

void WidgetWindow::State::scaleChanged() {
    rebuildPicture();
    fitSize();
    reshape();
    gtk_widget_queue_draw(area);
    if (handlers.scaleChanged) handlers.scaleChanged();
}

WidgetWindow::WidgetWindow(GtkApplication* app, Options options, Handlers handlers)
    : state_(std::make_unique<State>(app, std::move(options), std::move(handlers))) {}

WidgetWindow::WidgetWindow(WidgetWindow&&) noexcept = default;
WidgetWindow& WidgetWindow::operator=(WidgetWindow&&) noexcept = default;
WidgetWindow::~WidgetWindow() = default;

void WidgetWindow::show(WindowContent content) {
    if (state_->destroyed) return;
    state_->setContent(std::move(content));
    if (!state_->presented && state_->shownByUser) state_->present();
}

void WidgetWindow::setShown(bool shown) {
    State& state = *state_;
    if (state.destroyed || shown == state.shownByUser) return;
    state.shownByUser = shown;
    if (!shown) {
        if (state.presented && state.x11) {
            gtk_window_get_position(state.window, &state.place.x, &state.place.y);
        }
        gtk_widget_hide(GTK_WIDGET(state.window));
        return;
    }
    state.applyDesktopHints();
    state.present();
    state.reshape();
}

bool WidgetWindow::shown() const {
    return state_->shownByUser;
}

void WidgetWindow::resetPlace() {
    State& state = *state_;
    if (state.saveTimer != 0) {
        g_source_remove(state.saveTimer);
        state.saveTimer = 0;
    }
    state.movedByUser = false;
    if (state.places) {
        if (const std::optional<std::string> failure = state.places->forget(state.options.placeName)) {
            std::fprintf(stderr, "%s: %s\n", state.options.program.c_str(), failure->c_str());
        }
    }
    state.place = state.options.fallback;
    if (!state.destroyed) state.moveOnScreen();
}

bool WidgetWindow::hasAlphaVisual() const {
    return state_->transparent;
}

int WidgetWindow::monitorScale() const {
    return gtk_widget_get_scale_factor(GTK_WIDGET(state_->window));
}

GtkWindow* WidgetWindow::window() const {
    return state_->window;
}

}  // namespace widgetkit
