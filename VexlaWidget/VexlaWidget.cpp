// The widget extension: entry point, bundle, widget declaration, entry view, provider and entry.
#include "VexlaWidget/VexlaWidget.h"

#include <string>
#include <utility>
#include <vector>

#include "Foundation/ISO8601.h"
#include "Foundation/LocalizedString.h"
#include "Foundation/Unreachable.h"
#include "VexlaShared/WidgetView.h"
#include "WidgetKit/TimelineReloadPolicy.h"

namespace vexla {

// MARK: Entry

std::string_view stringValue(EntryCodingKeys key) {
    switch (key) {
        case EntryCodingKeys::date:
            return "date";
        case EntryCodingKeys::snapshot:
            return "snapshot";
    }
    foundation::unreachable("an entry coding key outside the enumeration");
}

void Entry::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container<EntryCodingKeys>();
    // Written as text so the host shows milliseconds; the snapshot keeps the encoder's date strategy
    // and so comes out exactly as in widget.json.
    container.encode(foundation::iso8601StringWithMilliseconds(date), EntryCodingKeys::date);
    if (snapshot) {
        container.encode(*snapshot, EntryCodingKeys::snapshot);
    } else {
        container.encodeNil(EntryCodingKeys::snapshot);
    }
}

// MARK: Disk probe

std::optional<DiskFigures> diskFigures(const std::optional<foundation::VolumeResourceValues>& values) {
    if (!values || !values->volumeTotalCapacity) {
        return std::nullopt;
    }
    const std::int64_t total = *values->volumeTotalCapacity;
    // The plain available figure stands in only when the important-usage one is missing, never
    // when it is merely zero or negative.
    const std::int64_t free = values->volumeAvailableCapacityForImportantUsage.has_value()
                                  ? *values->volumeAvailableCapacityForImportantUsage
                                  : values->volumeAvailableCapacity.value_or(0);
    if (free <= 0) {
        return std::nullopt;
    }
    return DiskFigures{total, free};
}

std::optional<DiskFigures> Provider::disk() {
    // The root of the start-up volume, not the home folder or a sandbox container. A constant, made
    // once, so that no request spends time parsing "/" into a std::filesystem::path.
    static const std::filesystem::path root("/");
    return diskFigures(foundation::volumeResourceValues(
        root, {foundation::URLResourceKey::volumeTotalCapacity,
               foundation::URLResourceKey::volumeAvailableCapacityForImportantUsage,
               foundation::URLResourceKey::volumeAvailableCapacity}));
}

// MARK: Provider

EntrySources Provider::systemSources() {
    return EntrySources{&WidgetSnapshot::realHome, &Provider::disk};
}

Entry Provider::current(bool preview) {
    return current(preview, systemSources());
}

Entry Provider::current(bool preview, const EntrySources& sources) {
    std::optional<WidgetSnapshot> snapshot = WidgetSnapshot::load(sources.home());
    if (!snapshot && preview) {
        snapshot = WidgetSnapshot::placeholder();
    }
    // Probed on every call, with or without a snapshot.
    const std::optional<DiskFigures> figures = sources.disk();
    if (figures && snapshot) {
        snapshot->diskTotal = figures->total;
        snapshot->diskFree = figures->free;
    }
    // The clock is read after the file and the probe, so the entry is never older than what it shows.
    return Entry{foundation::Date::now(), snapshot};
}

Entry Provider::placeholder(const Context& /*context*/) const {
    return Entry{foundation::Date::now(), WidgetSnapshot::placeholder()};
}

void Provider::getSnapshot(const Context& context,
                           const widgetkit::SnapshotCompletion<Entry>& completion) const {
    getSnapshot(context, completion, systemSources());
}

void Provider::getTimeline(const Context& context,
                           const widgetkit::TimelineCompletion<Entry>& completion) const {
    getTimeline(context, completion, systemSources());
}

void Provider::getSnapshot(const Context& context, const widgetkit::SnapshotCompletion<Entry>& completion,
                           const EntrySources& sources) {
    Entry entry = current(context.isPreview, sources);
    if (completion) {
        completion(entry);
    }
}

void Provider::getTimeline(const Context& /*context*/, const widgetkit::TimelineCompletion<Entry>& completion,
                           const EntrySources& sources) {
    // A timeline never stands in the placeholder, preview or not.
    Entry entry = current(false, sources);
    // A second read of the clock: the interval counts from now, not from the entry's date.
    const foundation::Date reloadDate = foundation::Date::now().addingTimeInterval(reloadInterval);
    widgetkit::Timeline<Entry> timeline{{}, widgetkit::TimelineReloadPolicy::after(reloadDate)};
    timeline.entries.push_back(entry);
    if (completion) {
        completion(std::move(timeline));
    }
}

// MARK: Entry view

ui::AnyView EntryView::body(const ui::EnvironmentValues& environment) const {
    // No layout, background or modifiers of its own: all drawing belongs to the root view.
    return VexlaWidgetView(entry.snapshot, family(environment));
}

// MARK: Widget declaration

HealthWidget::Configuration HealthWidget::body() const {
    return Configuration(std::string(kind), Provider(),
                         [](const Entry& entry) {
                             return EntryView{{}, entry};
                         })
        .configurationDisplayName(std::string(displayName))
        .description(std::string(description))
        .supportedFamilies({supportedFamilies.begin(), supportedFamilies.end()});
}

widgetkit::WidgetBundleContent VexlaWidgets::body() const {
    return widgetkit::WidgetBundleBuilder::buildBlock(HealthWidget());
}

}  // namespace vexla

#ifndef VEXLA_WIDGET_NO_ENTRY_POINT
int main(int argc, char** argv) {
    foundation::setMainBundleTextDomain("vexla-widget");
    return vexla::VexlaWidgets::main(argc, argv);
}
#endif
