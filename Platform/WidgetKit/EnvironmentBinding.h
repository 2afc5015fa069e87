#pragma once

#include "UI/Environment.h"

namespace widgetkit {

// A view's field that holds no value of its own: it reads `Key` from the environment of the
// rendering the view takes part in, so one view value shows whatever the host installs there.
template <class Key>
struct EnvironmentBinding {
    [[nodiscard]] typename Key::Value operator()(const ui::EnvironmentValues& environment) const {
        return environment.get<Key>();
    }
    friend bool operator==(const EnvironmentBinding&, const EnvironmentBinding&) = default;
};

}  // namespace widgetkit
