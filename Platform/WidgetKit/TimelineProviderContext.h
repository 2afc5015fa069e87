#pragma once

#include "UI/Geometry.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {

// What the host says about a request: whether it is for a preview (the widget gallery), and the
// family and size of the instance it is for.
struct TimelineProviderContext {
    bool isPreview = false;
    WidgetFamily family = WidgetFamily::systemSmall;
    ui::Size displaySize;

    friend bool operator==(const TimelineProviderContext&, const TimelineProviderContext&) = default;
};

}  // namespace widgetkit
