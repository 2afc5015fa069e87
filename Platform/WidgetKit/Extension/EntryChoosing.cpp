#include "WidgetKit/Extension/EntryChoosing.h"

#include "Foundation/Unreachable.h"

namespace widgetkit {

namespace {

WidgetResult<HostedEntry> entryWithoutSnapshot(const HostedWidget& widget) {
    if (std::optional<HostedEntry> entry = widget.emptyEntry()) return *entry;
    return WidgetFailure{"the widget cannot make an entry without a snapshot"};
}

WidgetResult<HostedEntry> entryFromRecord(const HostedWidget& widget, const EntrySource& source) {
    foundation::DecodingFailure failure;
    if (std::optional<HostedEntry> entry = widget.recordEntry(source.record, failure)) return *entry;
    return WidgetFailure{"'" + source.recordName + "' is not a widget snapshot: " + failure.description()};
}

WidgetResult<HostedEntry> entryFromProvider(const HostedWidget& widget,
                                            const TimelineProviderContext& context, EntrySource::Kind kind) {
    if (kind == EntrySource::Kind::placeholder || kind == EntrySource::Kind::snapshot) {
        std::optional<HostedEntry> entry =
            kind == EntrySource::Kind::placeholder ? widget.placeholder(context) : widget.snapshot(context);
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

WidgetResult<HostedEntry> chosenEntry(const HostedWidget& widget, const TimelineProviderContext& context,
                                      const EntrySource& source) {
    switch (source.kind) {
        case EntrySource::Kind::empty:
            return entryWithoutSnapshot(widget);
        case EntrySource::Kind::record:
            return entryFromRecord(widget, source);
        case EntrySource::Kind::placeholder:
        case EntrySource::Kind::snapshot:
        case EntrySource::Kind::timeline:
            return entryFromProvider(widget, context, source.kind);
        case EntrySource::Kind::timelineEntry:
        case EntrySource::Kind::storedRecord:
            break;
    }
    foundation::unreachable("an entry source the extension keeps or refuses itself");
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
