#pragma once

#include <vector>

#include "WidgetKit/TimelineEntry.h"
#include "WidgetKit/TimelineReloadPolicy.h"

namespace widgetkit {

// The entries a provider hands the host, in date order, and when to ask again.
template <TimelineEntry Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;

    friend bool operator==(const Timeline&, const Timeline&) = default;
};

}  // namespace widgetkit
