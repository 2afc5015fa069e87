#pragma once

// What the host's rendering commands (render, click, run) share: their options, the entry they
// show, and the container they draw it in.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Date.h"
#include "UI/RenderFormat.h"
#include "WidgetKit/Host.h"
#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/WidgetContainer.h"

namespace widgetkit {

// A value a command goes on with, or the status it ends with (its message already reported).
template <class T>
using HostResult = std::variant<T, HostStatus>;

// --kind, --family, and where the entry comes from: --request placeholder|snapshot|timeline
// (default timeline) with --preview, --snapshot FILE, or --empty.
std::vector<OptionSyntax> entryOptions();
// --scale 1|2|3 (default 2), --appearance light|dark (default dark),
// --rendering-mode full-color|accented (default full-color).
std::vector<OptionSyntax> drawingOptions();

// The scale and appearance the options ask for.
struct DrawingChoice {
    double scale = 2;
    WidgetAppearance appearance;
};
DrawingChoice drawingChoice(const ParsedArguments& arguments);

// The widget, family and entry to show, checked for usage errors before any work is done.
struct EntryChoice {
    const HostedWidget* widget = nullptr;
    TimelineProviderContext context;
    enum class Source { request, snapshotFile, empty } source = Source::request;
    std::string request = "timeline";  // placeholder, snapshot or timeline
    std::string snapshotFile;
};
HostResult<EntryChoice> entryChoice(const Host& host, const ParsedArguments& arguments, HostOutput& output);

// The entry the choice names: the provider's answer, the record in the file, or no record.
HostResult<HostedEntry> chosenEntry(const Host& host, const EntryChoice& choice, HostOutput& output);

// The entry a host shows from a timeline at `now`: the latest one dated at or before it, else the
// earliest. Absent for an empty timeline.
std::optional<HostedEntry> currentEntry(const HostedTimeline& timeline, const foundation::Date& now);

// The entry's content view in the container, or a runtime error when the widget makes no view of it.
HostResult<WidgetRendering> renderedEntry(const Host& host, const HostedWidget& widget,
                                          const HostedEntry& entry, const WidgetContainer& container,
                                          HostOutput& output);
// The chosen entry's content view in the container: chosenEntry, then renderedEntry.
HostResult<WidgetRendering> renderedChoice(const Host& host, const EntryChoice& choice,
                                           const WidgetContainer& container, HostOutput& output);

// The picture's file content in the format; absent when it cannot be encoded. Made whole in memory
// so that the file is replaced in one step, and only once every output of a command is ready.
std::optional<std::string> encodedPicture(const ui::DisplayList& list, const ui::RenderOptions& options,
                                          ui::OutputFormat format);

// "small" for systemSmall, "extraLarge" for systemExtraLarge: how the command line and file names
// call a family.
std::string shortName(WidgetFamily family);

}  // namespace widgetkit
