#include "WidgetKit/Host/Session/SessionModule.h"

#include "WidgetKit/Host/Session/URLOpener.h"

extern "C" __attribute__((visibility("default"))) const widgetkit::SessionModule* widgetkit_session_module() {
    static constexpr widgetkit::SessionModule kModule{&widgetkit::requestReloadOfEveryHost,
                                                      &widgetkit::openURL};
    return &kModule;
}
