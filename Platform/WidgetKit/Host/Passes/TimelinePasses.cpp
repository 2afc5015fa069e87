#include "WidgetKit/Host/Passes/TimelinePasses.h"

#include <algorithm>
#include <utility>

#include "WidgetKit/Host/Commands/ExtensionRequests.h"
#include "WidgetKit/Host/Passes/ReloadSchedule.h"

namespace widgetkit {

std::optional<std::size_t> currentEntryIndex(const std::vector<ReplyEntry>& entries,
                                             const foundation::Date& now) {
    std::optional<std::size_t> current;
    std::optional<std::size_t> earliest;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const foundation::Date date = entries[i].date;
        if (!earliest || date < entries[*earliest].date) earliest = i;
        if (date <= now && (!current || date >= entries[*current].date)) current = i;
    }
    return current ? current : earliest;
}

TimelinePasses::TimelinePasses(const CommandContext& context, const HostedWidget& widget,
                               std::vector<HostedInstance> instances, Present present, bool once)
    : context_(context),
      widget_(widget),
      instances_(std::move(instances)),
      timelines_(instances_.size()),
      present_(std::move(present)),
      once_(once) {}

std::optional<HostStatus> TimelinePasses::failed(const ExtensionFailure& failure,
                                                 const foundation::Date& now) {
    // A pass given up because the host ends is no failure to report.
    if (cancelled()) return std::nullopt;
    const HostStatus status = context_.runtimeError(failure.message);
    summary_ = failure.message;
    showsEmptyState_ = false;
    if (once_ || failure.kind == ExtensionFailure::Kind::sandboxRequired) return status;
    // Asked again after a while; what is shown stays.
    for (Timeline& timeline : timelines_) timeline.reloadAt = now.addingTimeInterval(kMinimumReloadInterval);
    return std::nullopt;
}

std::optional<HostStatus> TimelinePasses::reload(const foundation::Date& now) {
    std::optional<HostStatus> ended = pass(now);
    // Shown or failed, the extension ends rather than sit idle until the next pass. A later entry,
    // a new drawing or a reload starts a fresh one (refresh).
    endSession();
    return ended;
}

std::optional<HostStatus> TimelinePasses::pass(const foundation::Date& now) {
    // Every pass ends its extension (reload), so none is left from the one before.
    if (cancelled()) return std::nullopt;
    std::unique_ptr<ExtensionSession> fresh = context_.startExtension();
    {
        const std::lock_guard lock(sessionLock_);
        session_ = std::move(fresh);
        // A cancel() that came while the extension started found no session to give up.
        if (cancelled()) session_->cancel();
    }
    summary_.clear();
    showsEmptyState_ = false;
    emptyStateFault_.reset();
    for (std::size_t i = 0; i < instances_.size(); ++i) {
        ReplyResult<ProviderRequest> result = session_->ask(
            ProviderRequest{ProviderCall::timeline, instances_[i].family, false, widget_.kind()});
        if (const auto* failure = std::get_if<ExtensionFailure>(&result)) {
            return failed(*failure, now);
        }
        ProviderReply& reply = std::get<ProviderReply>(result);
        if (!reply.policy) {
            return failed({ExtensionFailure::Kind::protocolBroken,
                           "the extension broke the protocol: a timeline without a policy"},
                          now);
        }
        if (reply.entries.empty()) {
            if (once_) return context_.runtimeError("the provider gave an empty timeline");
        }
        const std::optional<foundation::Date> reloadAt =
            widgetkit::reloadDate(reply.entries, *reply.policy, now);
        timelines_[i] = Timeline{std::move(reply.entries), reloadAt, std::nullopt, false};
        if (const auto ended = present(i, now)) return ended;
    }
    if (showsEmptyState_) emptyStateFault_ = storedRecordFault();
    return std::nullopt;
}

std::optional<std::string> TimelinePasses::storedRecordFault() {
    // The widget's own file, read by the pass's extension as the widget reads it: why it is no record,
    // as `check` says it. Absent when it could not be read (the folders tell why) or for a widget
    // that keeps no file.
    ReplyResult<CheckRequest> result = session_->ask(CheckRequest{widget_.kind(), StoredRecordFile{}});
    const auto* reply = std::get_if<CheckReply>(&result);
    if (reply == nullptr || !reply->check.fault) return std::nullopt;
    return "'" + reply->check.file + "' is not a snapshot: " + *reply->check.fault;
}

void TimelinePasses::endSession() {
    // It ends outside the lock, which cancel() must never wait on for a child's grace.
    std::unique_ptr<ExtensionSession> ended;
    {
        const std::lock_guard lock(sessionLock_);
        ended = std::move(session_);
    }
}

void TimelinePasses::cancel() {
    const std::lock_guard lock(sessionLock_);
    cancelled_ = true;
    if (session_) session_->cancel();
}

std::optional<HostStatus> TimelinePasses::refresh(const foundation::Date& now) {
    if (cancelled()) return std::nullopt;
    // Only what changes the picture starts a pass: a later entry due in place of the one shown, or a
    // new drawing. The moment an entry shown already (as the earliest) becomes due is neither, so a
    // timeline dated a little after its pass never makes the host pass again and again; an entry a
    // failed pass could not show waits for the retry its failure set (the reload date).
    const bool changed = std::any_of(timelines_.begin(), timelines_.end(), [&now](const Timeline& timeline) {
        return timeline.drawingChanged ||
               (timeline.shownEntry && currentEntryIndex(timeline.entries, now) != timeline.shownEntry);
    });
    if (!changed) return std::nullopt;
    return reload(now);
}

std::optional<HostStatus> TimelinePasses::present(std::size_t index, const foundation::Date& now) {
    Timeline& timeline = timelines_[index];
    const std::optional<std::size_t> current = currentEntryIndex(timeline.entries, now);
    if (!current) return std::nullopt;
    ReplyResult<RenderRequest> result = session_->ask(RenderRequest{
        widget_.kind(), instances_[index].family, TimelineIndex{*current}, instances_[index].drawing});
    if (const auto* failure = std::get_if<ExtensionFailure>(&result)) return failed(*failure, now);
    const RenderReply& drawn = std::get<RenderReply>(result);
    const std::variant<HostStatus, NotShown> shown = present_(index, drawn);
    if (const auto* refused = std::get_if<NotShown>(&shown)) return notShown(index, refused->reason, now);
    if (const HostStatus status = std::get<HostStatus>(shown); status != HostStatus::success) return status;
    timeline.shownEntry = current;
    timeline.drawingChanged = false;
    if (!summary_.empty()) summary_ += "; ";
    const std::optional<bool> record = timeline.entries[*current].showsRecord;
    if (record == false) showsEmptyState_ = true;
    summary_ += std::string(name(instances_[index].family)) + ": " +
                (!record   ? std::string("an entry")
                 : *record ? std::string("a snapshot")
                           : std::string("the empty state"));
    return std::nullopt;
}

std::optional<HostStatus> TimelinePasses::notShown(std::size_t index, const std::string& reason,
                                                   const foundation::Date& now) {
    const HostStatus status = context_.runtimeError(reason);
    if (once_) return status;
    // The entry stays unshown, so the next pass or refresh draws it again; a disk that filled up or a
    // folder made read-only may be set right well before the timeline's own reload date.
    Timeline& timeline = timelines_[index];
    const foundation::Date retry = now.addingTimeInterval(kMinimumReloadInterval);
    if (!timeline.reloadAt || retry < *timeline.reloadAt) timeline.reloadAt = retry;
    if (!summary_.empty()) summary_ += "; ";
    summary_ += std::string(name(instances_[index].family)) + ": " + reason;
    return std::nullopt;
}

void TimelinePasses::setDrawing(std::size_t instance, const DrawingRequest& drawing) {
    instances_.at(instance).drawing = drawing;
    timelines_.at(instance).drawingChanged = true;
}

std::optional<foundation::Date> TimelinePasses::reloadDate() const {
    std::optional<foundation::Date> soonest;
    for (const Timeline& timeline : timelines_) {
        if (timeline.reloadAt && (!soonest || *timeline.reloadAt < *soonest)) soonest = timeline.reloadAt;
    }
    return soonest;
}

std::optional<foundation::Date> TimelinePasses::wakeDate(const foundation::Date& now) const {
    std::optional<foundation::Date> wake = reloadDate();
    for (const Timeline& timeline : timelines_) {
        const auto next = nextEntryDate(timeline.entries, now);
        if (next && (!wake || *next < *wake)) wake = next;
    }
    return wake;
}

bool TimelinePasses::reloadDue(const foundation::Date& now) const {
    const auto due = reloadDate();
    return due && now >= *due;
}

}  // namespace widgetkit
