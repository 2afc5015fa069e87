#include "WidgetKit/Extension/EntryRendering.h"

#include <optional>

namespace widgetkit {

WidgetResult<WidgetRendering> renderedEntry(const HostedWidget& widget, const HostedEntry& entry,
                                            const WidgetContainer& container) {
    const std::optional<ui::AnyView> view = widget.view(entry);
    if (!view) return WidgetFailure{"widget '" + widget.kind() + "' makes no view of its entry"};
    return container.render(*view);
}

}  // namespace widgetkit
