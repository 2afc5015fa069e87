#pragma once

#include "WidgetKit/Host/CommandContext.h"
#include "WidgetKit/Host/EntrySelection.h"
#include "WidgetKit/Host/WidgetContainer.h"
#include "WidgetKit/HostedWidget.h"

namespace widgetkit {

// The entry's content view in the container, or a runtime error when the widget makes no view of it.
HostResult<WidgetRendering> renderedEntry(const CommandContext& context, const HostedWidget& widget,
                                          const HostedEntry& entry, const WidgetContainer& container);

}  // namespace widgetkit
