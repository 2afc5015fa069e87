#include "WidgetKit/Host/ExtensionProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Foundation/FileDescriptor.h"
#include "Foundation/WriteAll.h"
#include "WidgetKit/Host/ExtensionService.h"
#include "WidgetKit/Host/ExtensionWire.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere else

namespace widgetkit {

namespace {

// How long a child that was told to end (its socket closed) gets before it is killed.
constexpr auto kExitGrace = std::chrono::seconds(2);

std::string systemReason(int error) {
    return std::system_category().message(error);
}

class ChildExtension final : public ExtensionSession {
  public:
    ChildExtension(const std::string& programName, bool requireSandbox, const std::string& executable) {
        start(programName, requireSandbox, executable);
    }

    ChildExtension(const ChildExtension&) = delete;
    ChildExtension& operator=(const ChildExtension&) = delete;

    ~ChildExtension() override { stop(); }

    ExtensionResult ask(const ExtensionRequest& request) override {
        if (broken_) return ExtensionFailure{*broken_};
        if (const std::error_code error = foundation::writeAll(socket_.get(), encodedRequest(request))) {
            return fail("the extension ended before it was asked (" + error.message() + ")");
        }
        // The reply, read against a deadline: header first, so that nothing larger than the bounds
        // is ever allocated.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMilliseconds);
        std::string message;
        if (const auto failure = receive(message, kMessageHeaderSize, deadline)) return fail(*failure);
        const std::optional<MessageLengths> lengths = readMessageHeader(message);
        if (!lengths) return fail("the extension broke the protocol: a reply larger than allowed");
        if (const auto failure = receive(message, lengths->json + lengths->payload, deadline)) {
            return fail(*failure);
        }
        ExtensionResult result = decodedReplyMessage(message);
        if (const auto* failure = std::get_if<ExtensionFailure>(&result);
            failure != nullptr && failure->message.starts_with("the extension broke the protocol")) {
            return fail(failure->message);
        }
        return result;
    }

    // Wakes a receive() waiting on another thread; the event stays set, so later ones fail too.
    void cancel() override {
        const std::uint64_t one = 1;
        static_cast<void>(::write(cancelled_.get(), &one, sizeof one));
    }

  private:
    void start(const std::string& programName, bool requireSandbox, const std::string& executable) {
        std::array<int, 2> ends{-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
            broken_ = "cannot start the extension: " + systemReason(errno);
            return;
        }
        socket_ = foundation::FileDescriptor(ends[0]);
        const foundation::FileDescriptor childEnd(ends[1]);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's end on descriptor 3 (dup2 clears close-on-exec there), the standard streams it
        // has no use for on /dev/null, and nothing else of the host's.
        if (childEnd.get() == kExtensionDescriptor) {
            // Already there: only its close-on-exec flag must go, which the child cannot do itself.
            ::fcntl(childEnd.get(), F_SETFD, 0);
        } else {
            posix_spawn_file_actions_adddup2(&actions, childEnd.get(), kExtensionDescriptor);
        }
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, kExtensionDescriptor + 1);

        std::vector<std::string> arguments{programName, std::string(kExtensionArgument)};
        if (requireSandbox) arguments.emplace_back("--require-sandbox");
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            broken_ = "cannot start the extension: " + systemReason(spawned);
            return;
        }
        pid_ = pid;
    }

    // Appends `length` bytes to `into` before the deadline; the failure's message otherwise.
    std::optional<std::string> receive(std::string& into, std::size_t length,
                                       std::chrono::steady_clock::time_point deadline) {
        std::size_t done = 0;
        const std::size_t start = into.size();
        into.resize(start + length);
        while (done < length) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "the extension did not answer in time";
            std::array<pollfd, 2> ready{pollfd{socket_.get(), POLLIN, 0},
                                        pollfd{cancelled_.get(), POLLIN, 0}};
            const int polled = ::poll(ready.data(), ready.size(), static_cast<int>(left.count()));
            if (polled < 0 && errno == EINTR) continue;
            if (polled == 0) return "the extension did not answer in time";
            if (ready[1].revents != 0) return "the extension was given up: the host is ending";
            const ssize_t got = ::read(socket_.get(), into.data() + start + done, length - done);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got < 0) return "cannot read the extension's reply: " + systemReason(errno);
            if (got == 0) return endedMessage();
            done += static_cast<std::size_t>(got);
        }
        return std::nullopt;
    }

    // Why the child stopped answering, once it has.
    std::string endedMessage() {
        int status = 0;
        for (int tries = 0; tries < 100; ++tries) {
            const pid_t waited = ::waitpid(pid_, &status, WNOHANG);
            if (waited == pid_) {
                pid_ = -1;
                if (WIFSIGNALED(status)) {
                    return std::string("the extension ended without answering (") +
                           strsignal(WTERMSIG(status)) + ")";
                }
                return "the extension ended without answering (exit status " +
                       std::to_string(WEXITSTATUS(status)) + ")";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "the extension ended without answering";
    }

    // The session is over: the child is stopped and every later request fails with `message`.
    ExtensionFailure fail(std::string message) {
        broken_ = message;
        stop();
        return ExtensionFailure{std::move(message)};
    }

    void stop() {
        socket_ = foundation::FileDescriptor();
        if (pid_ <= 0) return;
        // Its socket closed, the child ends by itself; a child that does not is killed. A process
        // descriptor wakes the host the moment the child ends, where polling would add a nap to
        // every command; kernels without one fall back to the naps.
        const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
        if (const foundation::FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
            process.valid()) {
            pollfd ended{process.get(), POLLIN, 0};
            // After a signal the wait goes on, to the same deadline.
            const auto left = [&deadline] {
                const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, rest.count()));
            };
            while (::poll(&ended, 1, left()) < 0 && errno == EINTR) {
            }
        }
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pid_ = -1;
    }

    foundation::FileDescriptor socket_;
    // Set by cancel(), from any thread; watched beside the socket while a reply is awaited.
    const foundation::FileDescriptor cancelled_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    pid_t pid_ = -1;
    std::optional<std::string> broken_;
};

}  // namespace

std::unique_ptr<ExtensionSession> startChildExtension(const std::string& programName, bool requireSandbox,
                                                      const std::string& executable) {
    return std::make_unique<ChildExtension>(programName, requireSandbox, executable);
}

}  // namespace widgetkit
