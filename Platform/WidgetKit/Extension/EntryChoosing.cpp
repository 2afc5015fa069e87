#include "WidgetKit/Extension/EntryChoosing.h"

#include <variant>

#include "Foundation/Unreachable.h"

namespace widgetkit {

namespace {

WidgetResult<HostedEntry> entryWithoutSnapshot(const HostedWidget& widget) {
    if (std::optional<HostedEntry> entry = widget.emptyEntry()) return *entry;
    return WidgetFailure{"the widget cannot make an entry without a snapshot"};
}

WidgetResult<HostedEntry> entryFromRecord(const HostedWidget& widget, const GivenRecord& record) {
    foundation::DecodingFailure failure;
    if (std::optional<HostedEntry> entry = widget.recordEntry(record.bytes, failure)) return *entry;
    return WidgetFailure{"'" + record.name + "' is not a widget snapshot: " + failure.description()};
}

WidgetResult<HostedEntry> entryFromProvider(const HostedWidget& widget, WidgetFamily family,
                                            const ProviderEntry& asked) {
    const TimelineProviderContext context{asked.preview, family, displaySize(family).value_or(ui::Size{})};
    if (asked.call == ProviderCall::placeholder || asked.call == ProviderCall::snapshot) {
        std::optional<HostedEntry> entry =
            asked.call == ProviderCall::placeholder ? widget.placeholder(context) : widget.snapshot(context);
        if (!entry) return WidgetFailure{"the provider gave no entry"};
        return *entry;
    }
    const std::optional<HostedTimeline> timeline = widget.timeline(context);
    if (!timeline) return WidgetFailure{"the provider gave no timeline"};
    std::optional<HostedEntry> entry = currentEntry(*timeline, foundation::Date::now());
    if (!entry) return WidgetFailure{"the provider gave an empty timeline"};
    return *entry;
}

}  // namespace

WidgetResult<HostedEntry> chosenEntry(const HostedWidget& widget, WidgetFamily family,
                                      const EntrySource& source) {
    if (std::holds_alternative<EmptyEntry>(source)) return entryWithoutSnapshot(widget);
    if (const auto* record = std::get_if<GivenRecord>(&source)) return entryFromRecord(widget, *record);
    if (const auto* asked = std::get_if<ProviderEntry>(&source)) {
        return entryFromProvider(widget, family, *asked);
    }
    foundation::unreachable("a timeline's kept entry, which the service finds itself");
}

std::optional<HostedEntry> currentEntry(const HostedTimeline& timeline, const foundation::Date& now) {
    const HostedEntry* current = nullptr;
    const HostedEntry* earliest = nullptr;
    for (const HostedEntry& entry : timeline.entries) {
        if (earliest == nullptr || entry.date() < earliest->date()) {
            earliest = &entry;
        }
        if (entry.date() <= now && (current == nullptr || entry.date() >= current->date())) {
            current = &entry;
        }
    }
    if (current == nullptr) {
        current = earliest;
    }
    if (current == nullptr) {
        return std::nullopt;
    }
    return *current;
}

}  // namespace widgetkit
