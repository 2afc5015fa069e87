#pragma once

// Which widget of the bundle a command works on, the context it asks in, and the entry it shows.

#include <optional>
#include <string>

#include "Foundation/Date.h"
#include "WidgetKit/Host/CommandContext.h"
#include "WidgetKit/Host/HostArguments.h"
#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/TimelineProviderContext.h"

namespace widgetkit {

// The widget `--kind` names, else the bundle's first; null when there is none.
const HostedWidget* selectedWidget(const WidgetBundleContent& bundle, const ParsedArguments& arguments);

// The error for when selectedWidget finds nothing: a usage error for a --kind the bundle lacks, a
// runtime error for a bundle without widgets.
HostStatus noWidgetError(const CommandContext& context, const ParsedArguments& arguments);

// The widget a request goes to, and the request's context: `--preview` and `--family small|medium`
// (default small), a family the widget supports (a usage error otherwise).
struct RequestTarget {
    const HostedWidget* widget = nullptr;
    TimelineProviderContext context;
};
HostResult<RequestTarget> requestTarget(const CommandContext& context, const ParsedArguments& arguments);

// The widget, family and entry to show, checked for usage errors before any work is done.
struct EntryChoice {
    const HostedWidget* widget = nullptr;
    TimelineProviderContext context;
    enum class Source { request, snapshotFile, empty } source = Source::request;
    std::string request = "timeline";  // placeholder, snapshot or timeline
    std::string snapshotFile;
};
HostResult<EntryChoice> entryChoice(const CommandContext& context, const ParsedArguments& arguments);

// The entry the choice names: the provider's answer, the record in the file, or no record.
HostResult<HostedEntry> chosenEntry(const CommandContext& context, const EntryChoice& choice);

// The entry a host shows from a timeline at `now`: the latest one dated at or before it, else the
// earliest. Absent for an empty timeline.
std::optional<HostedEntry> currentEntry(const HostedTimeline& timeline, const foundation::Date& now);

}  // namespace widgetkit
