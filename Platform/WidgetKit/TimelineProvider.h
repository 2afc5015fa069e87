#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

#include "WidgetKit/Timeline.h"
#include "WidgetKit/TimelineEntry.h"
#include "WidgetKit/TimelineProviderContext.h"

namespace widgetkit {

// A completion takes ownership of what it is handed.
template <class Entry>
using SnapshotCompletion = std::function<void(Entry)>;
template <class Entry>
using TimelineCompletion = std::function<void(Timeline<Entry>)>;

// A widget's source of entries. The host asks for a placeholder (returned directly), a snapshot
// and a timeline; a provider calls each completion exactly once, before the request returns.
template <class P>
concept TimelineProvider = std::copy_constructible<P> && TimelineEntry<typename P::Entry> &&
    requires(const P& provider, const TimelineProviderContext& context,
             const SnapshotCompletion<typename P::Entry>& snapshotCompletion,
             const TimelineCompletion<typename P::Entry>& timelineCompletion) {
    { provider.placeholder(context) } -> std::same_as<typename P::Entry>;
    provider.getSnapshot(context, snapshotCompletion);
    provider.getTimeline(context, timelineCompletion);
};

// The host's side of the two requests with completions: what the provider handed over, or absent
// if it never called the completion. A second call of a completion is ignored.
template <TimelineProvider P>
std::optional<typename P::Entry> requestSnapshot(const P& provider, const TimelineProviderContext& context) {
    std::optional<typename P::Entry> received;
    provider.getSnapshot(context, [&received](typename P::Entry entry) {
        if (!received) {
            received.emplace(std::move(entry));
        }
    });
    return received;
}

template <TimelineProvider P>
std::optional<Timeline<typename P::Entry>> requestTimeline(const P& provider,
                                                           const TimelineProviderContext& context) {
    std::optional<Timeline<typename P::Entry>> received;
    provider.getTimeline(context, [&received](Timeline<typename P::Entry> timeline) {
        if (!received) {
            received.emplace(std::move(timeline));
        }
    });
    return received;
}

}  // namespace widgetkit
