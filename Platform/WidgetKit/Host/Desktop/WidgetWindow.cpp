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

// Whether a window at `place` would start on one of the display's monitors: a saved place from
// another monitor layout is not one to restore.
bool isOnMonitor(GdkDisplay* display, WindowPlace place) {
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        if (place.x >= area.x && place.x < area.x + area.width && place.y >= area.y &&
            place.y < area.y + area.height) {
            return true;
        }
    }
    return false;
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
    gulong compositedHandler = 0;
    bool destroyed = false;
    bool x11 = false;
    bool layerShell = false;
    bool transparent = false;  // an RGBA visual: corners can be see-through where a compositor runs
    bool presented = false;

    WindowContent content;
    cairo_surface_t* picture = nullptr;  // over content.pixels

    WindowPlace place;
    std::optional<WindowPlaces> places;
    bool movedByUser = false;
    guint saveTimer = 0;

    // A press of button 1 that may still become a click: where it was, in the area and on the screen.
    bool pressed = false;
    double pressX = 0;
    double pressY = 0;
    double pressRootX = 0;
    double pressRootY = 0;

    GdkCursor* linkCursor = nullptr;
    bool showsLinkCursor = false;

    State(GtkApplication* app, Options givenOptions, Handlers givenHandlers);
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();

    void connectSignals();
    void present();
    void setContent(WindowContent newContent);
    void dropPicture();
    void rebuildPicture();
    void fitSize();
    void reshape();
    void draw(cairo_t* cr) const;

    [[nodiscard]] ui::Point pointAt(double x, double y) const;
    void press(const GdkEventButton& event);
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

    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    screen = gtk_widget_get_screen(GTK_WIDGET(window));
    x11 = isX11(display);
    layerShell = hasLayerShell(display);

    // The visual is fixed at realisation; where no compositor runs, the shape cuts the corners.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
        visual != nullptr && gdk_screen_is_composited(screen)) {
        gtk_widget_set_visual(GTK_WIDGET(window), visual);
        transparent = true;
    }

    // A widget is part of the desktop: below the windows, on every workspace, in no task list, and
    // it never takes the keyboard.
    gtk_window_set_keep_below(window, TRUE);
    gtk_window_stick(window);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);

    if (layerShell) {
        gtk_layer_init_for_window(window);
        gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_BOTTOM);
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
        gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
        gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
        if (!options.program.empty()) gtk_layer_set_namespace(window, options.program.c_str());
    }

    area = gtk_drawing_area_new();
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    gtk_container_add(GTK_CONTAINER(window), area);

    // 1. Asked for, 2. saved (when it is still on a monitor), 3. the caller's fallback.
    places = WindowPlaces::forProgram(options.program);
    std::optional<WindowPlace> saved;
    if (places) saved = places->saved(options.placeName);
    if (saved && !isOnMonitor(display, *saved)) saved.reset();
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
                         static_cast<State*>(data)->press(*event);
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
    compositedHandler = g_signal_connect(
        screen, "composited-changed",
        G_CALLBACK(+[](GdkScreen*, gpointer data) { static_cast<State*>(data)->reshape(); }), this);
}

void WidgetWindow::State::present() {
    if (layerShell) {
        gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, place.x);
        gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, place.y);
    } else {
        gtk_window_move(window, place.x, place.y);
    }
    gtk_widget_show_all(GTK_WIDGET(window));
    presented = true;
}

void WidgetWindow::State::setContent(WindowContent newContent) {
    // The surface reads the old pixels: it goes before they do.
    dropPicture();
    content = std::move(newContent);
    rebuildPicture();
    fitSize();
    reshape();
    gtk_widget_queue_draw(area);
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

void WidgetWindow::State::press(const GdkEventButton& event) {
    // A double press arrives as a press, a press and a GDK_2BUTTON_PRESS: the presses count.
    if (event.type != GDK_BUTTON_PRESS || event.button != GDK_BUTTON_PRIMARY) return;
    pressed = true;
    pressX = event.x;
    pressY = event.y;
    pressRootX = event.x_root;
    pressRootY = event.y_root;
}

void WidgetWindow::State::release(const GdkEventButton& event) {
    if (event.button != GDK_BUTTON_PRIMARY || !pressed) return;
    pressed = false;
    if (gtk_drag_check_threshold(area, static_cast<int>(pressX), static_cast<int>(pressY),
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
    if (!pressed || (event.state & GDK_BUTTON1_MASK) == 0) return;
    if (!gtk_drag_check_threshold(area, static_cast<int>(pressX), static_cast<int>(pressY),
                                  static_cast<int>(event.x), static_cast<int>(event.y))) {
        return;
    }
    // Past the threshold the press is a drag, never a click. A layer surface is placed by its
    // margins, not moved by the compositor.
    pressed = false;
    if (layerShell) return;
    movedByUser = true;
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
    if (const std::optional<std::string> failure = places->save(options.placeName, place)) {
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
    if (!state_->presented) state_->present();
}

int WidgetWindow::monitorScale() const {
    return gtk_widget_get_scale_factor(GTK_WIDGET(state_->window));
}

GtkWindow* WidgetWindow::window() const {
    return state_->window;
}

}  // namespace widgetkit
