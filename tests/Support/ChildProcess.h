#pragma once

// Running code and programs in child processes for the hardening tests. Every wait is bounded, so a
// hang fails the test instead of stalling the suite. Header-only: each test binary includes what it
// uses.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hardening {

struct ChildResult {
    bool timedOut = false;
    std::optional<int> exitCode;  // absent when a signal ended it
    std::optional<int> signal;
    std::string out;  // the child's standard output (for runInChild: what body returned)
    std::string err;
    std::chrono::milliseconds elapsed{0};

    bool exitedWith(int code) const { return !timedOut && exitCode == code; }
};

namespace detail {

inline void writeAll(int descriptor, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Collects both pipes until they close or the deadline passes, then reaps the child (killing it
// first when late).
inline ChildResult collect(pid_t pid, int outPipe, int errPipe, std::chrono::milliseconds timeout,
                           std::chrono::steady_clock::time_point start) {
    ChildResult result;
    const auto deadline = start + timeout;
    std::vector<pollfd> fds{{outPipe, POLLIN, 0}, {errPipe, POLLIN, 0}};
    std::string* sinks[] = {&result.out, &result.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                // Bound what a runaway child can make us hold.
                if (sinks[i]->size() < (16u << 20)) sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    for (const auto& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    if (result.timedOut) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        // The pipes closed; the child is exiting. Still bound the wait.
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (done < 0 && errno != EINTR) break;
            if (std::chrono::steady_clock::now() > deadline) {
                result.timedOut = true;
                kill(pid, SIGKILL);
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            usleep(1000);
        }
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return result;
}

}  // namespace detail

// A child started by startChild, still running.
struct RunningChild {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::chrono::steady_clock::time_point start;
};

namespace detail {

// Forks with a pipe for each of the child's outputs; the child closes the read ends and runs
// inChild(outWrite, errWrite), which must leave with _exit. Returns at once; pid -1 on failure.
template <class InChild>
RunningChild forkWithPipes(const InChild& inChild) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return {};
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        close(err[0]);
        inChild(out[1], err[1]);
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return {};
    }
    return {pid, out[0], err[0], start};
}

}  // namespace detail

// Forks and runs body in the child; the string it returns is written to the child's `out`. The child
// then leaves with _exit(0), running none of the parent's exit handlers. Returns at once.
inline RunningChild startChild(const std::function<std::string()>& body) {
    return detail::forkWithPipes([&](int out, int err) {
        dup2(err, STDERR_FILENO);
        detail::writeAll(out, body());
        _exit(0);
    });
}

// Collects a started child's output and status; killed with SIGKILL once `timeout` (counted from its
// start) has passed.
inline ChildResult finishChild(const RunningChild& child, std::chrono::milliseconds timeout) {
    if (child.pid < 0) return {};
    return detail::collect(child.pid, child.out, child.err, timeout, child.start);
}

// startChild and finishChild in one.
inline ChildResult runInChild(const std::function<std::string()>& body, std::chrono::milliseconds timeout) {
    return finishChild(startChild(body), timeout);
}

// A minimal environment: PATH, and the sanitizer options of this process (so that an instrumented
// program run by a test is checked as the test is).
inline std::vector<std::string> minimalEnvironment() {
    std::vector<std::string> environment{"PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
}

struct ProgramOptions {
    std::optional<uid_t> uid;  // switch to this user (and gid) before exec
    std::optional<gid_t> gid;
    std::vector<std::string> environment = minimalEnvironment();
    std::string workingDirectory = "/";
    std::function<void()> beforeExec;  // runs in the child after the switch, just before exec
    std::chrono::milliseconds timeout{10000};
};

// Runs argv[0] (an absolute path) with stdin from /dev/null, capturing both outputs.
inline ChildResult runProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
    // Built before the fork: the child only switches user and directory, then execs.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& entry : options.environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    const RunningChild child = detail::forkWithPipes([&](int out, int err) {
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (options.gid && (setgroups(0, nullptr) != 0 || setgid(*options.gid) != 0)) _exit(125);
        if (options.uid && setuid(*options.uid) != 0) _exit(125);
        if (chdir(options.workingDirectory.c_str()) != 0) _exit(125);
        if (options.beforeExec) options.beforeExec();
        execve(args[0], args.data(), env.data());
        _exit(127);
    });
    return finishChild(child, options.timeout);
}

}  // namespace hardening
