#pragma once

// The host's passes on a thread of their own, so that an extension that is slow or hung never holds
// up the main loop. One pass at a time; what is asked for while one runs (or waits to) folds into a
// single pass after it, so that a burst of triggers costs one extension, not one each.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "WidgetKit/Host/Desktop/DesktopModule.h"
#include "WidgetKit/Host/Desktop/MainLoopSource.h"

namespace widgetkit {

class PassThread {
  public:
    using Pass = std::function<DesktopPassOutcome(const PassReason& reason)>;
    using Finished = std::function<void(const DesktopPassOutcome& outcome)>;

    // `pass` runs on the thread; `finished` gets each pass's outcome, in order, from the loop of the
    // thread-default context this is made on. A pass that ends the loop is the last.
    PassThread(Pass pass, Finished finished);
    PassThread(const PassThread&) = delete;
    PassThread& operator=(const PassThread&) = delete;
    // Drops what has not started and waits for what runs (which the host's cancel cuts short).
    ~PassThread();

    // A pass for `reason`. Folded into a pass already waiting, if any: its reason is the first
    // given, unless that was only the reload date's (which may just show a later entry) and this
    // one asks for new timelines.
    void request(const PassReason& reason);
    // `job` runs on the thread between passes, in order with them.
    void post(std::function<void()> job);

  private:
    struct Work {
        std::optional<PassReason> reason;  // a pass; else `job`
        std::function<void()> job;
    };

    void serve();
    void deliver();

    Pass pass_;
    Finished finished_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Work> queue_;
    std::vector<DesktopPassOutcome> outcomes_;
    bool ending_ = false;
    MainLoopWakeup delivered_;
    std::thread thread_;  // last: it uses everything above
};

}  // namespace widgetkit
