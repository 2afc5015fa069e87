#pragma once

// Which widget of the bundle a command works on, the context it asks in, and where the entry it
// shows comes from.

#include <optional>
#include <string>

#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/Host/Commands/HostArguments.h"
#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/Protocol/ExtensionMessages.h"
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

// The widget, family and entry to show, checked for usage errors before any work is done. The entry
// comes from the provider (--request, --preview), a record file (--snapshot FILE: its name, the bytes
// read when the extension is asked), or nothing (--empty).
struct EntryChoice {
    const HostedWidget* widget = nullptr;
    TimelineProviderContext context;
    EntrySource source = ProviderEntry{};
};
HostResult<EntryChoice> entryChoice(const CommandContext& context, const ParsedArguments& arguments);

}  // namespace widgetkit
