// What a desktop host pays per timeline pass in the two-process design: a fresh confined extension,
// the timelines of both sizes, and both current entries drawn to pixels, as `show` draws them.
#include <benchmark/benchmark.h>

#include <variant>

#include "WidgetKit/Host/Client/ExtensionProcess.h"

namespace {

widgetkit::ExtensionRequest timelineOf(widgetkit::WidgetFamily family) {
    return widgetkit::ProviderRequest{widgetkit::ProviderCall::timeline, family, false, {}};
}

widgetkit::ExtensionRequest pixelsOf(widgetkit::WidgetFamily family) {
    return widgetkit::RenderRequest{
        {},
        family,
        widgetkit::TimelineIndex{},
        widgetkit::DrawingRequest{widgetkit::PictureFormat::pixels, 2, {}, false}};
}

void ask(widgetkit::ExtensionSession& session, const widgetkit::ExtensionRequest& request,
         benchmark::State& state) {
    if (std::holds_alternative<widgetkit::ExtensionFailure>(session.exchange(request))) {
        state.SkipWithError("the extension failed");
    }
}

// Starting the extension and one request: the floor of every command in this design.
void BM_ExtensionStartAndDescribe(benchmark::State& state) {
    for (auto _ : state) {
        const auto session = widgetkit::startChildExtension("vexla-widget", false, VEXLA_WIDGET_BINARY);
        ask(*session, widgetkit::DescribeRequest{}, state);
    }
}
BENCHMARK(BM_ExtensionStartAndDescribe)->Unit(benchmark::kMillisecond);

// A reload: from the host's decision to the pixels of both windows in hand.
void BM_ReloadPassToPixels(benchmark::State& state) {
    for (auto _ : state) {
        const auto session = widgetkit::startChildExtension("vexla-widget", false, VEXLA_WIDGET_BINARY);
        for (const auto family :
             {widgetkit::WidgetFamily::systemSmall, widgetkit::WidgetFamily::systemMedium}) {
            ask(*session, timelineOf(family), state);
            ask(*session, pixelsOf(family), state);
        }
    }
}
BENCHMARK(BM_ReloadPassToPixels)->Unit(benchmark::kMillisecond);

// A redraw by the pass's extension (a new scale or appearance): no start, no timeline.
void BM_RedrawBothSizesInTheKeptExtension(benchmark::State& state) {
    const auto session = widgetkit::startChildExtension("vexla-widget", false, VEXLA_WIDGET_BINARY);
    for (const auto family : {widgetkit::WidgetFamily::systemSmall, widgetkit::WidgetFamily::systemMedium}) {
        ask(*session, timelineOf(family), state);
    }
    for (auto _ : state) {
        ask(*session, pixelsOf(widgetkit::WidgetFamily::systemSmall), state);
        ask(*session, pixelsOf(widgetkit::WidgetFamily::systemMedium), state);
    }
}
BENCHMARK(BM_RedrawBothSizesInTheKeptExtension)->Unit(benchmark::kMillisecond);

}  // namespace
