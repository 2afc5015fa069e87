#include "WidgetKit/Host/Desktop/DesktopMainLoop.h"

#include <memory>
#include <string>

#include "WidgetKit/Host/Desktop/ReloadTriggers.h"
#include "WidgetKit/Host/Session/HostBusName.h"

namespace widgetkit {

namespace {

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

void runDesktopMainLoop(const DesktopLoopSetup& setup, const DesktopLoopHandlers& handlers,
                        GApplication* application, const std::function<void(PassThread&)>& running) {
    std::unique_ptr<GApplication, GObjectRelease> own;
    if (application == nullptr) {
        own.reset(g_application_new(hostApplicationID(setup.program).c_str(), G_APPLICATION_DEFAULT_FLAGS));
        application = own.get();
        GError* error = nullptr;
        if (!g_application_register(application, nullptr, &error)) {
            handlers.note(std::string("`reload` will not reach this host: ") +
                          (error ? error->message : "no session bus"));
            g_clear_error(&error);
        }
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    {
        std::unique_ptr<ReloadTriggers> triggers;
        PassThread passes(handlers.pass, [&](const DesktopPassOutcome& outcome) {
            if (outcome.endsLoop) {
                g_main_loop_quit(loop);
            } else if (triggers) {
                triggers->reloadAt(outcome.wakeAt);
            }
        });
        triggers = std::make_unique<ReloadTriggers>(
            setup.watched, setup.home, application,
            ReloadHandlers{[&](const PassReason& reason) { passes.request(reason); },
                           [&] { g_main_loop_quit(loop); }});
        if (running) running(passes);
        passes.request(PassReason::start());
        g_main_loop_run(loop);
        // A pass still waiting for its extension ends now rather than at the reply's deadline.
        if (handlers.cancel) handlers.cancel();
        triggers.reset();
    }
    g_main_loop_unref(loop);
}

}  // namespace widgetkit
