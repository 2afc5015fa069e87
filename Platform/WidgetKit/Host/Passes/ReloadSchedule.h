#pragma once

// When the host loop asks a provider again, and when it shows the next entry of a timeline.

#include <optional>

#include "Foundation/Date.h"
#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/Protocol/ExtensionMessages.h"

namespace widgetkit {

// A provider that asks to be reloaded at once, or fails, is asked again no sooner than this (seconds).
inline constexpr double kMinimumReloadInterval = 60;

// When to ask for the timeline that follows `timeline`, received at `now`: the policy's date, or the
// last entry's for `atEnd`, never sooner than the minimum interval; absent for `never`.
std::optional<foundation::Date> reloadDate(const HostedTimeline& timeline, const foundation::Date& now);
std::optional<foundation::Date> reloadDate(const std::vector<ReplyEntry>& entries,
                                           const TimelineReloadPolicy& policy, const foundation::Date& now);

// The first entry that becomes current after `now`.
std::optional<foundation::Date> nextEntryDate(const HostedTimeline& timeline, const foundation::Date& now);
std::optional<foundation::Date> nextEntryDate(const std::vector<ReplyEntry>& entries,
                                              const foundation::Date& now);

}  // namespace widgetkit
