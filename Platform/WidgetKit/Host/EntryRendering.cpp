#include "WidgetKit/Host/EntryRendering.h"

#include <optional>

namespace widgetkit {

HostResult<WidgetRendering> renderedEntry(const CommandContext& context, const HostedWidget& widget,
                                          const HostedEntry& entry, const WidgetContainer& container) {
    const std::optional<ui::AnyView> view = widget.view(entry);
    if (!view) {
        return context.runtimeError("widget '" + widget.kind() + "' makes no view of its entry");
    }
    return container.render(*view);
}

HostResult<WidgetRendering> renderedChoice(const CommandContext& context, const EntryChoice& choice,
                                           const WidgetContainer& container) {
    const HostResult<HostedEntry> entry = chosenEntry(context, choice);
    if (const auto* status = std::get_if<HostStatus>(&entry)) {
        return *status;
    }
    return renderedEntry(context, *choice.widget, std::get<HostedEntry>(entry), container);
}

}  // namespace widgetkit
