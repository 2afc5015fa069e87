#pragma once

// A program the tests keep running beside them (a server, a window), in a process group of its own
// so that nothing it started outlives it. Every wait is bounded.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace desktop_test {

class BackgroundProgram {
  public:
    enum class Stream { out, err };

    // Starts argv[0] (an absolute path) with exactly `environment`, stdin from /dev/null and both
    // outputs on pipes. Null when it could not be started.
    static std::unique_ptr<BackgroundProgram> start(const std::vector<std::string>& argv,
                                                    const std::vector<std::string>& environment);
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    // Ends the whole group: SIGTERM, and SIGKILL for what is left after a moment.
    ~BackgroundProgram();

    [[nodiscard]] pid_t pid() const { return pid_; }

    // The next line the program writes on `stream`, without its line break; absent when none comes
    // within `timeout` or the stream has closed.
    std::optional<std::string> readLine(Stream stream, std::chrono::milliseconds timeout);
    // Everything read from `stream` so far that no readLine took, after taking what is there now.
    std::string unread(Stream stream);

    bool signal(int number) const;
    // Waits for the program to end, then ends what it left in its group. Its wait status (as
    // waitpid gives it); absent when it is still running after `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);

  private:
    BackgroundProgram(pid_t pid, int out, int err) : pid_(pid), fds_{out, err} {}
    // Reads what is available on both pipes, waiting up to `timeout` for something.
    void pump(std::chrono::milliseconds timeout);

    pid_t pid_;
    int fds_[2];
    std::string buffers_[2];
    std::optional<int> status_;
};

// The absolute path of a program in /usr/bin or /bin; absent when neither has it.
std::optional<std::string> findProgram(const std::string& name);

}  // namespace desktop_test
