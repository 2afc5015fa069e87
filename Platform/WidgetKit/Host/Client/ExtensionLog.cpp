/*
 * Cuts a byte stream into lines and passes them to a sink at a limited rate. Pieces gather in
 * pending_ until a line break or the stream's end; each line then spends one unit of a refilling
 * allowance or is counted as dropped.
 */
#include "WidgetKit/Host/Client/ExtensionLog.h"

#include <algorithm>
#include <utility>

#include <unistd.h>

#include "Foundation/TerminalText.h"
#include "Foundation/WriteAll.h"

namespace widgetkit {

ExtensionLog::ExtensionLog(ExtensionLogSink sink) : sink_(std::move(sink)), refilled_(Clock::now()) {}

void ExtensionLog::take(std::string_view bytes, Clock::time_point now) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Never much more than a line's bound is kept waiting, so a stream without line breaks
        // costs no memory; what is kept past the bound makes the line show as cut.
        if (!overlong_) {
            constexpr std::size_t kKept = kMaximumLineBytes + 1;
            // With 500 bytes pending there is room for 13 more, so a 20-byte piece adds 13 and
            // marks the line overlong.
            const std::size_t room = kKept - std::min(pending_.size(), kKept);
            pending_.append(piece.substr(0, room));
            if (piece.size() > room) overlong_ = true;
        }
        if (end == std::string_view::npos) return;
        line(pending_, now);
        pending_.clear();
        overlong_ = false;
        bytes.remove_prefix(end + 1);
    }
}

void ExtensionLog::finish(Clock::time_point now) {
    if (!pending_.empty()) line(pending_, now);
    pending_.clear();
    overlong_ = false;
    reportDropped();
}

void ExtensionLog::line(std::string_view text, Clock::time_point now) {
    // An empty allowance is full again after 8 seconds (8 × 4 = 32) and grows no further. A `now`
    // before the last refill earns nothing.
    const double earned = std::chrono::duration<double>(now - refilled_).count() * kLinesPerSecond;
    allowance_ = std::min<double>(kBurstLines, allowance_ + std::max(0.0, earned));
    refilled_ = now;
    if (allowance_ < 1) {
        ++dropped_;
        return;
    }
    allowance_ -= 1;
    // Comes before the line that got through, so the notice stands where the gap was; it spends no
    // allowance itself.
    reportDropped();
    sink_(foundation::terminalSafeText(text, kMaximumLineBytes));
}

void ExtensionLog::reportDropped() {
    if (dropped_ == 0) return;
    const std::size_t count = std::exchange(dropped_, 0);
    sink_("(" + std::to_string(count) + (count == 1 ? " line" : " lines") +
          " of the extension's messages dropped: too many at once)");
}

ExtensionLogSink standardErrorLogSink() {
    return [](std::string_view line) {
        std::string text(line);
        text += '\n';
        (void)foundation::writeAll(STDERR_FILENO, text);
    };
}

}  // namespace widgetkit
