#pragma once

// What an extension writes on its standard error, relayed by the host. The extension's stderr is a
// pipe of the host's, never the user's terminal or log: injected code could otherwise type into the
// user's shell (TIOCSTI), set the window title or the clipboard with escape sequences, or truncate a
// log file. Each line reaches the host's own standard error cleaned of control characters, bounded in
// length, and at a bounded rate.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace widgetkit {

// Receives each relayed line, without its line break.
using ExtensionLogSink = std::function<void(std::string_view line)>;

class ExtensionLog {
  public:
    // The longest line relayed, in bytes; a longer one is cut with an ellipsis.
    static constexpr std::size_t kMaximumLineBytes = 512;
    // Lines relayed at once, and how many more each second earns, up to that burst again.
    static constexpr int kBurstLines = 32;
    static constexpr int kLinesPerSecond = 4;

    using Clock = std::chrono::steady_clock;

    explicit ExtensionLog(ExtensionLogSink sink);

    // Bytes as they came from the pipe, in any pieces.
    void take(std::string_view bytes, Clock::time_point now = Clock::now());
    // The stream ended: a last line without its break is relayed, and how many lines were dropped.
    void finish(Clock::time_point now = Clock::now());

  private:
    void line(std::string_view text, Clock::time_point now);
    void reportDropped();

    ExtensionLogSink sink_;
    std::string pending_;
    bool overlong_ = false;  // the pending line was cut already; the rest of it is dropped
    double allowance_ = kBurstLines;
    Clock::time_point refilled_;
    std::size_t dropped_ = 0;
};

// A sink writing each line to this process's standard error.
ExtensionLogSink standardErrorLogSink();

}  // namespace widgetkit
