#include "Support/BackgroundProgram.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace desktop_test {
namespace {

using Clock = std::chrono::steady_clock;

// Whether the process has ended, leaving it a zombie so that its group id stays its own.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
    for (const char* folder : {"/usr/bin", "/bin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
}

std::unique_ptr<BackgroundProgram> BackgroundProgram::start(const std::vector<std::string>& argv,
                                                            const std::vector<std::string>& environment) {
    if (argv.empty()) return nullptr;
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);

    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return nullptr;
    }
    // Also here, so that the group exists before anyone signals it.
    setpgid(pid, pid);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    return std::unique_ptr<BackgroundProgram>(new BackgroundProgram(pid, out[0], err[0]));
}

BackgroundProgram::~BackgroundProgram() {
    if (!status_) {
        kill(-pid_, SIGTERM);
        if (!wait(std::chrono::milliseconds(3000))) {
            kill(-pid_, SIGKILL);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    for (const int fd : fds_) {
        if (fd >= 0) close(fd);
    }
}

void BackgroundProgram::pump(std::chrono::milliseconds timeout) {
    if (fds_[0] < 0 && fds_[1] < 0) {
        std::this_thread::sleep_for(timeout);
        return;
    }
    pollfd fds[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return;
    for (int i = 0; i < 2; ++i) {
        if (fds_[i] < 0) continue;
        for (;;) {
            char chunk[4096];
            const ssize_t n = read(fds_[i], chunk, sizeof chunk);
            if (n > 0) {
                buffers_[i].append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(fds_[i]);
                fds_[i] = -1;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
    }
}

std::optional<std::string> BackgroundProgram::readLine(Stream stream, std::chrono::milliseconds timeout) {
    const auto index = static_cast<std::size_t>(stream);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        std::string& buffer = buffers_[index];
        if (const std::size_t end = buffer.find('\n'); end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || fds_[index] < 0) return std::nullopt;
        pump(left);
    }
}

std::string BackgroundProgram::unread(Stream stream) {
    pump(std::chrono::milliseconds(0));
    return buffers_[static_cast<std::size_t>(stream)];
}

bool BackgroundProgram::signal(int number) const {
    return !status_ && kill(pid_, number) == 0;
}

std::optional<int> BackgroundProgram::wait(std::chrono::milliseconds timeout) {
    if (status_) return status_;
    const auto deadline = Clock::now() + timeout;
    while (!hasEnded(pid_)) {
        if (Clock::now() >= deadline) return std::nullopt;
        // Keeps the pipes drained meanwhile, so that a program that writes as it ends is not blocked.
        pump(std::chrono::milliseconds(10));
    }
    // Its group id is still its own while it is a zombie: end the rest of the group, then reap.
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    return status_;
}

}  // namespace desktop_test
