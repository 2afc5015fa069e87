/*
 * Asks the widget for its view of one entry and has the container render it, turning a missing
 * view into a runtime error that names the widget's kind.
 */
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

}  // namespace widgetkit
