#pragma once

#include "WidgetKit/Extension/WidgetContainer.h"
#include "WidgetKit/Extension/WidgetResult.h"
#include "WidgetKit/HostedWidget.h"

namespace widgetkit {

// The entry's content view in the container, or why the widget makes no view of it.
WidgetResult<WidgetRendering> renderedEntry(const HostedWidget& widget, const HostedEntry& entry,
                                            const WidgetContainer& container);

}  // namespace widgetkit
