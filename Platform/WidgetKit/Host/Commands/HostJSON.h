#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Date.h"
#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/Protocol/ExtensionMessages.h"
#include "WidgetKit/TimelineReloadPolicy.h"

namespace widgetkit {

// The JSON the host prints, compact, one value per command.

// A JSON string literal, escaped; absent for text that is not valid UTF-8.
std::optional<std::string> jsonString(std::string_view text);

// A point in time as the host prints it: RFC 3339 in UTC with milliseconds, quoted.
std::string jsonDate(const foundation::Date& date);

// {"after": date}, {"atEnd": true} or {"never": true}.
std::string jsonReloadPolicy(const TimelineReloadPolicy& policy);

// {"entries": [entry, ...], "policy": policy}; absent if an entry cannot be written.
std::optional<std::string> jsonTimeline(const HostedTimeline& timeline);
// The same from the extension's entries, each already JSON.
std::optional<std::string> jsonTimeline(const std::vector<ReplyEntry>& entries,
                                        const TimelineReloadPolicy& policy);

// {"kind", "displayName", "description", "supportedFamilies"}, the texts looked up in the
// current locale; absent if a text cannot be written.
std::optional<std::string> jsonDescription(const HostedWidget& widget,
                                           std::optional<std::string_view> sandbox = std::nullopt);

}  // namespace widgetkit
