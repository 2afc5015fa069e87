#include "WidgetKit/Host/Desktop/DesktopModule.h"

#include "WidgetKit/Host/Desktop/DesktopMainLoop.h"
#include "WidgetKit/Host/Desktop/DesktopShow.h"

namespace {

void runLoop(const widgetkit::DesktopLoopSetup& setup, const widgetkit::DesktopLoopHandlers& handlers) {
    widgetkit::runDesktopMainLoop(setup, handlers, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const widgetkit::DesktopModule* widgetkit_desktop_module() {
    static constexpr widgetkit::DesktopModule kModule{&runLoop, &widgetkit::showOnDesktop};
    return &kModule;
}
