#pragma once

// The timelines of a desktop host's instances (one per size shown), kept pass by pass. A pass starts
// a fresh extension, asks it for every instance's timeline, presents each current entry, and ends
// the extension: nothing of it stays resident between passes. A later entry due, a new drawing or a
// reload is a new pass. So a folder made after one pass is seen by the next: each extension is
// confined afresh.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Date.h"
#include "WidgetKit/Host/Client/ExtensionSession.h"
#include "WidgetKit/Host/Commands/CommandContext.h"
#include "WidgetKit/HostedWidget.h"
#include "WidgetKit/Protocol/ExtensionMessages.h"

namespace widgetkit {

struct HostedInstance {
    WidgetFamily family = WidgetFamily::systemSmall;
    DrawingRequest drawing;
};

// A drawn entry that could not be shown (its picture not written: a full disk, a read-only folder),
// with what to tell the user.
struct NotShown {
    std::string reason;
};

class TimelinePasses {
  public:
    // Shows a drawn entry: success, a status that ends the host, or why it is not shown, which the
    // pass reports (in its status line) and a later pass tries again.
    using Present =
        std::function<std::variant<HostStatus, NotShown>(std::size_t instance, const RenderReply& drawn)>;

    // `once`: a failure ends the host (a single pass) instead of being reported and retried.
    TimelinePasses(const CommandContext& context, const HostedWidget& widget,
                   std::vector<HostedInstance> instances, Present present, bool once);

    // A new pass at `now`: a fresh extension, every instance's timeline, each current entry presented.
    // The status to end with, if any.
    std::optional<HostStatus> reload(const foundation::Date& now);
    // A new pass when an instance's current entry changed since it was presented, or its drawing
    // changed; nothing otherwise.
    std::optional<HostStatus> refresh(const foundation::Date& now);

    // A new drawing (scale, appearance) for an instance; the next refresh presents it.
    void setDrawing(std::size_t instance, const DrawingRequest& drawing);
    [[nodiscard]] const std::vector<HostedInstance>& instances() const { return instances_; }

    // When the soonest timeline is due to be asked again; absent when none ever is.
    [[nodiscard]] std::optional<foundation::Date> reloadDate() const;
    // When the host must wake next: the reload date or the moment a later entry becomes current.
    [[nodiscard]] std::optional<foundation::Date> wakeDate(const foundation::Date& now) const;
    [[nodiscard]] bool reloadDue(const foundation::Date& now) const;

    // Ends the host's passes from any thread, while one may be running on another: the extension
    // it waits for is given up, and no pass asks anything any more (each ends at once, quietly).
    void cancel();
    [[nodiscard]] bool cancelled() const { return cancelled_.load(); }

    // What the last pass showed, for the status line: "a snapshot" / "the empty state" per
    // instance, or why there is nothing.
    [[nodiscard]] std::string lastPassSummary() const { return summary_; }
    // Whether an instance of the last pass shows the empty state (no record to show).
    [[nodiscard]] bool lastPassShowsEmptyState() const { return showsEmptyState_; }
    // When it does: the widget's own file's first fault, where it holds one that is no record.
    [[nodiscard]] const std::optional<std::string>& lastPassRecordFault() const { return emptyStateFault_; }

  private:
    struct Timeline {
        std::vector<ReplyEntry> entries;
        std::optional<foundation::Date> reloadAt;
        std::optional<std::size_t> shownEntry;
        bool drawingChanged = false;
    };

    std::optional<HostStatus> present(std::size_t index, const foundation::Date& now);
    std::optional<HostStatus> pass(const foundation::Date& now);
    std::optional<std::string> storedRecordFault();
    void endSession();
    std::optional<HostStatus> failed(const ExtensionFailure& failure, const foundation::Date& now);
    std::optional<HostStatus> notShown(std::size_t index, const std::string& reason,
                                       const foundation::Date& now);

    const CommandContext& context_;
    const HostedWidget& widget_;
    std::vector<HostedInstance> instances_;
    std::vector<Timeline> timelines_;
    Present present_;
    bool once_;
    // Replaced only by the thread that runs the passes; cancel() reaches it under the lock.
    std::unique_ptr<ExtensionSession> session_;
    std::mutex sessionLock_;
    std::atomic<bool> cancelled_ = false;
    std::string summary_;
    bool showsEmptyState_ = false;
    std::optional<std::string> emptyStateFault_;
};

// The entry a host shows from a timeline's entries at `now`: the latest dated at or before it, else
// the earliest. Absent for no entries.
std::optional<std::size_t> currentEntryIndex(const std::vector<ReplyEntry>& entries,
                                             const foundation::Date& now);

}  // namespace widgetkit
