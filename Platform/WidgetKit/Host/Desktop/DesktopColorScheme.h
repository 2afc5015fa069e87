#pragma once

#include <functional>
#include <memory>

#include "UI/Color.h"

namespace widgetkit {

// The desktop's colour scheme, followed as it changes. The desktop portal's
// `org.freedesktop.appearance color-scheme` setting decides when it states a preference; without a
// portal, or with no preference there, GTK's "gtk-application-prefer-dark-theme" does (set, dark;
// unset, light).
//
// Needs GTK initialised for its setting (without it that setting counts as unset); every call on
// GTK's thread, whose main loop delivers the changes. The first answer waits a moment for the portal
// at most (kPortalTimeoutMilliseconds); a portal that answers later still counts.
class DesktopColorScheme {
  public:
    static constexpr int kPortalTimeoutMilliseconds = 500;

    // `changed` is called with the new scheme on every real change, never for the first answer.
    explicit DesktopColorScheme(std::function<void(ui::ColorScheme)> changed);
    DesktopColorScheme(DesktopColorScheme&&) noexcept;
    DesktopColorScheme& operator=(DesktopColorScheme&&) noexcept;
    ~DesktopColorScheme();

    [[nodiscard]] ui::ColorScheme current() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace widgetkit
