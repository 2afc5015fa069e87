#pragma once

#include <concepts>

#include "Foundation/Date.h"

namespace widgetkit {

// What the host needs of an entry: a copyable value with the moment it stands for in `date`.
template <class E>
concept TimelineEntry = std::copy_constructible<E> && requires(const E& entry) {
    { entry.date } -> std::convertible_to<foundation::Date>;
};

}  // namespace widgetkit
