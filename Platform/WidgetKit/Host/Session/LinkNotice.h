#pragma once

#include <gio/gio.h>

#include <string>

namespace widgetkit {

// Tells the user through the desktop's notifications (GNotification: org.gtk.Notifications where
// the desktop offers it, else org.freedesktop.Notifications) that a link was not opened. Nothing when
// `application` is not registered on a session bus. Replaces the notification it sent before.
void notifyUnopenedLink(GApplication* application, const std::string& title, const std::string& body);

}  // namespace widgetkit
