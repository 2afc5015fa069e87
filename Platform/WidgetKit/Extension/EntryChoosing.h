#pragma once

// The entry a request names, as the extension makes it: the provider's answer, the record the host
// handed over, or no record.

#include <optional>

#include "Foundation/Date.h"
#include "WidgetKit/Extension/WidgetResult.h"
#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/Protocol/ExtensionMessages.h"
#include "WidgetKit/TimelineProviderContext.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {

// The entry of `source` (the provider's answer, a record or none) for `widget` at `family`'s size;
// a timeline's entry is the current one at this moment. A timeline's kept entry is the service's to
// find (ExtensionService.h), not this.
WidgetResult<HostedEntry> chosenEntry(const HostedWidget& widget, WidgetFamily family,
                                      const EntrySource& source);

// The entry a host shows from a timeline at `now`: the latest one dated at or before it, else the
// earliest. Absent for an empty timeline.
std::optional<HostedEntry> currentEntry(const HostedTimeline& timeline, const foundation::Date& now);

}  // namespace widgetkit
