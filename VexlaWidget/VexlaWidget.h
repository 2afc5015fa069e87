#pragma once

// The widget extension: its bundle, the one widget it declares, the entry view, the timeline
// provider and its entry. Everything is defined in VexlaWidget.cpp, the extension's one source unit.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "Foundation/Date.h"
#include "Foundation/JSONEncoder.h"
#include "Foundation/LocalizedString.h"
#include "Foundation/VolumeResourceValues.h"
#include "UI/View.h"
#include "VexlaShared/WidgetSnapshot.h"
#include "WidgetKit/EnvironmentBinding.h"
#include "WidgetKit/StaticConfiguration.h"
#include "WidgetKit/Timeline.h"
#include "WidgetKit/TimelineProvider.h"
#include "WidgetKit/TimelineProviderContext.h"
#include "WidgetKit/WidgetBundle.h"
#include "WidgetKit/WidgetFamily.h"

namespace vexla {

// One timeline entry: the moment it was built and what the views show (absent: the empty state).
struct Entry {
    foundation::Date date;
    std::optional<WidgetSnapshot> snapshot;

    // The host prints an entry as {"date": RFC 3339 UTC with milliseconds, "snapshot": the snapshot in
    // its widget.json form, or null}.
    void encode(foundation::Encoder& encoder) const;

    friend bool operator==(const Entry&, const Entry&) = default;
};

enum class EntryCodingKeys : std::uint8_t { date, snapshot };
std::string_view stringValue(EntryCodingKeys key);

// The live capacity of the start-up volume, in bytes.
struct DiskFigures {
    std::int64_t total;
    std::int64_t free;

    friend bool operator==(const DiskFigures&, const DiskFigures&) = default;
};

// The disk probe's reading of one volume request: nothing when the request failed or the total is
// missing; otherwise the free figure is the important-usage reading when present (whatever its value),
// else the plain available reading, else 0, and only a positive free figure yields the pair. The total
// is passed through unchecked.
std::optional<DiskFigures> diskFigures(const std::optional<foundation::VolumeResourceValues>& values);

// Where the provider's snapshot and timeline requests take their inputs from: the home folder to read
// widget.json under, and the disk probe. The provider's own requests use `Provider::systemSources()`;
// tests hand in a prepared home and probe results and run the very same steps.
struct EntrySources {
    std::function<std::filesystem::path()> home;
    std::function<std::optional<DiskFigures>()> disk;
};

// The timeline provider. It keeps nothing between requests: every snapshot and timeline request reads
// widget.json and probes the volume afresh.
class Provider {
  public:
    using Entry = vexla::Entry;
    using Context = widgetkit::TimelineProviderContext;

    // A timeline asks to be reloaded this long after it was built.
    static constexpr double reloadInterval = 1800;

    // The shared placeholder, unchanged, dated now; no file read, no probe.
    [[nodiscard]] Entry placeholder(const Context& context) const;
    // `current(preview)` with the context's preview flag.
    void getSnapshot(const Context& context, const widgetkit::SnapshotCompletion<Entry>& completion) const;
    // One entry, `current(false)`, reloaded 1800 s after a second read of the clock.
    void getTimeline(const Context& context, const widgetkit::TimelineCompletion<Entry>& completion) const;

    // The two requests above with their inputs taken from `sources`.
    static void getSnapshot(const Context& context, const widgetkit::SnapshotCompletion<Entry>& completion,
                            const EntrySources& sources);
    static void getTimeline(const Context& context, const widgetkit::TimelineCompletion<Entry>& completion,
                            const EntrySources& sources);

    // The real home from the user database, and the probe of "/".
    static EntrySources systemSources();

  private:
    static Entry current(bool preview);
    static Entry current(bool preview, const EntrySources& sources);
    // One request for the root volume's three capacity readings, read by `diskFigures`.
    static std::optional<DiskFigures> disk();
};

// The view the host renders for every entry. `family` holds nothing: it reads the family the host
// installs in the environment of each rendered instance.
struct EntryView {
    widgetkit::EnvironmentBinding<widgetkit::WidgetFamilyKey> family;
    Entry entry;

    // The widget's root view of the entry's snapshot (present or not) at the environment's family.
    [[nodiscard]] ui::AnyView body(const ui::EnvironmentValues& environment) const;
};

// The one widget: health score, free space and junk, in the small and medium sizes.
struct HealthWidget {
    static constexpr std::string_view kind = "VexlaHealth";
    // Keys of the string table: the host looks them up where it shows them.
    // TRANSLATORS: the widget's name, where the desktop lists the widgets it can show.
    static constexpr std::string_view displayName = foundation::localizable("Mac Health");
    static constexpr std::string_view description =
        // TRANSLATORS: the widget's description, under its name where the desktop lists the widgets.
        foundation::localizable("Your Mac's health score, free space and the junk Vexla can clean.");
    static constexpr std::array<widgetkit::WidgetFamily, 2> supportedFamilies{
        widgetkit::WidgetFamily::systemSmall, widgetkit::WidgetFamily::systemMedium};

    using Content = std::function<EntryView(const Entry&)>;
    using Configuration = widgetkit::StaticConfiguration<Provider, Content>;

    [[nodiscard]] Configuration body() const;
};

struct VexlaWidgets : widgetkit::WidgetBundle<VexlaWidgets> {
    [[nodiscard]] widgetkit::WidgetBundleContent body() const;
};

}  // namespace vexla
