#include "WidgetKit/Host/Session/LinkNotice.h"

#include <memory>

namespace widgetkit {

void notifyUnopenedLink(GApplication* application, const std::string& title, const std::string& body) {
    if (application == nullptr || !g_application_get_is_registered(application)) return;
    const std::unique_ptr<GNotification, decltype(&g_object_unref)> notification(
        g_notification_new(title.c_str()), &g_object_unref);
    g_notification_set_body(notification.get(), body.c_str());
    // One id: a second failed click replaces the first one's notice instead of piling up.
    g_application_send_notification(application, "unopened-link", notification.get());
}

}  // namespace widgetkit
