/*
 * Runs passes and jobs one at a time on a worker thread and hands the outcomes back to the main
 * loop. request() and post() fill a queue under the lock, serve() empties it on the worker, and
 * each finished pass leaves its outcome in a list and wakes deliver() on the loop's side.
 */
#include "WidgetKit/Host/Desktop/PassThread.h"

#include <algorithm>
#include <utility>

namespace widgetkit {

PassThread::PassThread(Pass pass, Finished finished)
    : pass_(std::move(pass)),
      finished_(std::move(finished)),
      delivered_([this] { deliver(); }),
      thread_([this] { serve(); }) {}

PassThread::~PassThread() {
    {
        const std::lock_guard lock(lock_);
        ending_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

void PassThread::request(const PassReason& reason) {
    {
        const std::lock_guard lock(lock_);
        // At most one pass waits at a time, perhaps among jobs. With a job and a reload-date pass
        // queued, an event changes that pass's reason and leaves its place in the order.
        const auto waiting = std::find_if(queue_.begin(), queue_.end(),
                                          [](const Work& work) { return work.reason.has_value(); });
        if (waiting == queue_.end()) {
            queue_.push_back(Work{reason, {}});
        } else if (waiting->reason->kind == PassReason::Kind::reloadDate &&
                   reason.kind != PassReason::Kind::reloadDate) {
            waiting->reason = reason;
        }
    }
    wake_.notify_one();
}

void PassThread::post(std::function<void()> job) {
    {
        const std::lock_guard lock(lock_);
        queue_.push_back(Work{std::nullopt, std::move(job)});
    }
    wake_.notify_one();
}

void PassThread::serve() {
    for (;;) {
        Work work;
        {
            std::unique_lock lock(lock_);
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            if (ending_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // The lock is released by now, so request() and post() do not wait for a slow pass or job.
        if (!work.reason) {
            work.job();
            continue;
        }
        const DesktopPassOutcome outcome = pass_(*work.reason);
        {
            const std::lock_guard lock(lock_);
            outcomes_.push_back(outcome);
            // The host is done: nothing queued behind this pass may start another extension.
            if (outcome.endsLoop) {
                ending_ = true;
                queue_.clear();
            }
        }
        delivered_.wake();
        if (outcome.endsLoop) return;
    }
}

void PassThread::deliver() {
    std::vector<DesktopPassOutcome> outcomes;
    {
        const std::lock_guard lock(lock_);
        // Taken out under the lock and reported without it, so finished_ may itself call
        // request(). Two passes that end before the loop runs are both reported here, in order.
        outcomes.swap(outcomes_);
    }
    for (const DesktopPassOutcome& outcome : outcomes) finished_(outcome);
}

}  // namespace widgetkit
