#include "WidgetKit/Host/Desktop/ReloadTriggers.h"

#include <csignal>
#include <utility>

#include "WidgetKit/Host/Desktop/DesktopModule.h"
#include "WidgetKit/Host/Desktop/FolderWatch.h"
#include "WidgetKit/Host/Desktop/MainLoopSource.h"
#include "WidgetKit/Host/Desktop/WallClockAlarm.h"

namespace widgetkit {

namespace {

constexpr const char* kReloadAction = "reload";

}  // namespace

struct ReloadTriggers::State {
    State(const std::vector<std::filesystem::path>& watched, const std::filesystem::path& home,
          ReloadHandlers reloadHandlers)
        : handlers(std::move(reloadHandlers)),
          alarm([this] { reload(PassReason::reloadDate()); }),
          watch(watched, home, [this](const std::filesystem::path& folder) {
              reload(PassReason::event("a change in '" + folder.string() + "'"));
          }) {}

    // The one way in for every trigger. A handler that runs the loop itself (a render waiting for the
    // extension) would otherwise be entered again from inside; a trigger meanwhile is kept, and
    // delivered once the handler has returned.
    void reload(const PassReason& reason) {
        if (reloading) {
            if (!queued) queued = reason;
            return;
        }
        reloading = true;
        if (handlers.reload) handlers.reload(reason);
        reloading = false;
        if (queued && !deliverQueued.active()) deliverQueued = idleSource(&State::queuedReady, this);
    }

    static gboolean queuedReady(gpointer self) {
        auto& state = *static_cast<State*>(self);
        state.deliverQueued.reset();
        if (state.queued) state.reload(*std::exchange(state.queued, std::nullopt));
        return G_SOURCE_REMOVE;
    }

    static gboolean hangUp(gpointer self) {
        static_cast<State*>(self)->reload(PassReason::event("SIGHUP"));
        return G_SOURCE_CONTINUE;
    }

    static gboolean stopRequested(gpointer self) {
        const auto& state = *static_cast<State*>(self);
        if (state.handlers.stop) state.handlers.stop();
        return G_SOURCE_CONTINUE;
    }

    static void actionActivated(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer self) {
        static_cast<State*>(self)->reload(PassReason::event("a reload request"));
    }

    void addAction(GApplication* app) {
        application = G_APPLICATION(g_object_ref(app));
        action = g_simple_action_new(kReloadAction, nullptr);
        g_signal_connect(action, "activate", G_CALLBACK(&State::actionActivated), this);
        g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
    }

    void removeAction() {
        if (action == nullptr) return;
        // Another "reload" added since is not ours to remove.
        if (g_action_map_lookup_action(G_ACTION_MAP(application), kReloadAction) == G_ACTION(action)) {
            g_action_map_remove_action(G_ACTION_MAP(application), kReloadAction);
        }
        g_signal_handlers_disconnect_by_data(action, this);
        g_object_unref(action);
        g_object_unref(application);
        action = nullptr;
        application = nullptr;
    }

    ReloadHandlers handlers;
    bool reloading = false;
    std::optional<PassReason> queued;
    MainLoopSource deliverQueued;
    WallClockAlarm alarm;
    FolderWatch watch;
    MainLoopSource hangUpSource;
    MainLoopSource interruptSource;
    MainLoopSource terminateSource;
    GApplication* application = nullptr;
    GSimpleAction* action = nullptr;
};

// NOLINTNEXTLINE(performance-unnecessary-value-param): the public signature takes its lists by value.
ReloadTriggers::ReloadTriggers(std::vector<std::filesystem::path> watched, std::filesystem::path home,
                               GApplication* application, ReloadHandlers handlers)
    : state_(std::make_unique<State>(watched, home, std::move(handlers))) {
    state_->hangUpSource = signalSource(SIGHUP, &State::hangUp, state_.get());
    state_->interruptSource = signalSource(SIGINT, &State::stopRequested, state_.get());
    state_->terminateSource = signalSource(SIGTERM, &State::stopRequested, state_.get());
    if (application != nullptr) state_->addAction(application);
}

ReloadTriggers::~ReloadTriggers() {
    state_->removeAction();
}

void ReloadTriggers::reloadAt(const std::optional<foundation::Date>& date) {
    state_->alarm.set(date);
}

}  // namespace widgetkit
