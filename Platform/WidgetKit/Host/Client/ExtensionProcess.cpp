#include "WidgetKit/Host/Client/ExtensionProcess.h"

#include <algorithm>
#include <array>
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

#include "Foundation/LoadableModule.h"
#include "Foundation/WriteAll.h"
#include "WidgetKit/Host/Client/ReplyMessage.h"
#include "WidgetKit/Protocol/ExtensionLaunch.h"
#include "WidgetKit/Protocol/ExtensionWire.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere else

namespace widgetkit {

namespace {

// How long a child that was told to end (its socket closed) gets before it is killed.
constexpr auto kExitGrace = std::chrono::seconds(2);

std::string systemReason(int error) {
    return std::system_category().message(error);
}

foundation::FileDescriptor openPath(const char* path, int flags) {
    return foundation::FileDescriptor::open(path, O_PATH | O_CLOEXEC | flags);
}

// A copy of `descriptor` numbered above the ones the child's are moved to, so that moving one never
// overwrites another still to be moved.
foundation::FileDescriptor above(int descriptor, int lowest) {
    if (descriptor < 0) return foundation::FileDescriptor();
    return foundation::FileDescriptor(::fcntl(descriptor, F_DUPFD_CLOEXEC, lowest));
}

int millisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto rest =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(rest.count(), 0, 60'000));
}

class ChildExtension final : public ExtensionSession {
  public:
    ChildExtension(const ExtensionProgram& program, const std::string& programName, bool requireSandbox,
                   ExtensionLogSink log)
        : log_(std::move(log)) {
        start(program, programName, requireSandbox);
    }

    ChildExtension(const ChildExtension&) = delete;
    ChildExtension& operator=(const ChildExtension&) = delete;

    ~ChildExtension() override { stop(); }

    ExtensionResult exchange(const ExtensionRequest& request) override {
        if (broken_) return *broken_;
        if (const std::error_code error = foundation::writeAll(socket_.get(), encodedRequest(request))) {
            return fail({ExtensionFailure::Kind::ended,
                         "the extension ended before it was asked (" + error.message() + ")"});
        }
        // The reply, read against a deadline: header first, so that nothing larger than the bounds
        // is ever allocated.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMilliseconds);
        std::string message;
        if (const auto failure = receive(message, kMessageHeaderSize, deadline)) return fail(*failure);
        const std::optional<MessageLengths> lengths = readMessageHeader(message);
        if (!lengths) {
            return fail({ExtensionFailure::Kind::protocolBroken,
                         "the extension broke the protocol: a reply larger than allowed"});
        }
        if (const auto failure = receive(message, lengths->json + lengths->payload, deadline)) {
            return fail(*failure);
        }
        ExtensionResult result = decodedReplyMessage(request, message);
        if (const auto* failure = std::get_if<ExtensionFailure>(&result);
            failure != nullptr && failure->kind == ExtensionFailure::Kind::protocolBroken) {
            return fail(*failure);
        }
        return result;
    }

    // Wakes a receive() waiting on another thread; the event stays set, so later ones fail too.
    void cancel() override {
        const std::uint64_t one = 1;
        // A full counter (never in practice) is set already.
        if (::write(cancelled_.get(), &one, sizeof one) < 0) return;
    }

  private:
    void start(const ExtensionProgram& program, const std::string& programName, bool requireSandbox) {
        if (program.executable() < 0) {
            broken_ = ExtensionFailure{ExtensionFailure::Kind::cannotStart,
                                       "cannot start the extension: " + program.name() + " cannot be opened"};
            return;
        }
        std::array<int, 2> ends{-1, -1};
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
            broken_ = ExtensionFailure{ExtensionFailure::Kind::cannotStart,
                                       "cannot start the extension: " + systemReason(errno)};
            return;
        }
        socket_ = foundation::FileDescriptor(ends[0]);
        foundation::FileDescriptor childEnd(ends[1]);
        std::array<int, 2> pipeEnds{-1, -1};
        if (::pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
            broken_ = ExtensionFailure{ExtensionFailure::Kind::cannotStart,
                                       "cannot start the extension: " + systemReason(errno)};
            return;
        }
        errors_ = foundation::FileDescriptor(pipeEnds[0]);
        foundation::FileDescriptor errorsEnd(pipeEnds[1]);
        (void)::fcntl(errors_.get(), F_SETFL, O_NONBLOCK);

        // The child's descriptors: 0 and 1 /dev/null, 2 the pipe, 3 the socket, 4 the module folder,
        // nothing else of the host's.
        constexpr int kFirstFree = kModuleFolderDescriptor + 1;
        const foundation::FileDescriptor socketSource = above(childEnd.get(), kFirstFree);
        const foundation::FileDescriptor errorsSource = above(errorsEnd.get(), kFirstFree);
        const foundation::FileDescriptor folderSource = above(program.moduleFolder(), kFirstFree);
        if (!socketSource.valid() || !errorsSource.valid()) {
            broken_ = ExtensionFailure{ExtensionFailure::Kind::cannotStart,
                                       "cannot start the extension: " + systemReason(errno)};
            return;
        }
        childEnd = foundation::FileDescriptor();
        errorsEnd = foundation::FileDescriptor();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errorsSource.get(), STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, socketSource.get(), kExtensionDescriptor);
        if (folderSource.valid()) {
            posix_spawn_file_actions_adddup2(&actions, folderSource.get(), kModuleFolderDescriptor);
        }
        posix_spawn_file_actions_addclosefrom_np(&actions, kFirstFree);
        // A session of its own, before any of its code runs: no controlling terminal to type into,
        // no share in the user's job control, and a process group the host can end as one.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

        std::vector<std::string> arguments{programName, std::string(kExtensionArgument)};
        if (requireSandbox) arguments.emplace_back(kRequireSandboxArgument);
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        // The opened executable, through the host's own descriptor table: the child's copy of the
        // descriptor is gone by the time it executes.
        const std::string path =
            "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(program.executable());
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            broken_ = ExtensionFailure{ExtensionFailure::Kind::cannotStart,
                                       "cannot start the extension: " + systemReason(spawned)};
            return;
        }
        pid_ = pid;
    }

    // Appends `length` bytes to `into` before the deadline; why not otherwise. What the
    // child writes on its standard error meanwhile is relayed, so that it never blocks on a full pipe.
    std::optional<ExtensionFailure> receive(std::string& into, std::size_t length,
                                            std::chrono::steady_clock::time_point deadline) {
        std::size_t done = 0;
        const std::size_t start = into.size();
        into.resize(start + length);
        while (done < length) {
            const int left = millisecondsLeft(deadline);
            if (left <= 0) {
                return ExtensionFailure{ExtensionFailure::Kind::timedOut,
                                        "the extension did not answer in time"};
            }
            std::array<pollfd, 3> ready{pollfd{socket_.get(), POLLIN, 0}, pollfd{cancelled_.get(), POLLIN, 0},
                                        pollfd{errors_.get(), POLLIN, 0}};
            const int polled = ::poll(ready.data(), ready.size(), left);
            if (polled < 0 && errno == EINTR) continue;
            if (polled == 0) {
                return ExtensionFailure{ExtensionFailure::Kind::timedOut,
                                        "the extension did not answer in time"};
            }
            if (ready[1].revents != 0) {
                return ExtensionFailure{ExtensionFailure::Kind::givenUp,
                                        "the extension was given up: the host is ending"};
            }
            if (errors_.valid() && ready[2].revents != 0) relayErrors();
            if (ready[0].revents == 0) continue;
            const ssize_t got = ::read(socket_.get(), into.data() + start + done, length - done);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got < 0) {
                return ExtensionFailure{ExtensionFailure::Kind::ended,
                                        "cannot read the extension's reply: " + systemReason(errno)};
            }
            if (got == 0) return ExtensionFailure{ExtensionFailure::Kind::ended, endedMessage()};
            done += static_cast<std::size_t>(got);
        }
        return std::nullopt;
    }

    // Relays what the pipe holds now; closes it at its end.
    void relayErrors() {
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t got = ::read(errors_.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return;  // EAGAIN: nothing more for now
            if (got == 0) {
                errors_ = foundation::FileDescriptor();
                log_.finish();
                return;
            }
            log_.take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        }
    }

    // Why the child stopped answering, once it has. The child is left to be reaped by stop(), after
    // its process group has been ended.
    std::string endedMessage() {
        for (int tries = 0; tries < 100; ++tries) {
            if (const std::optional<siginfo_t> ended = childEnding()) {
                if (ended->si_code == CLD_KILLED || ended->si_code == CLD_DUMPED) {
                    return std::string("the extension ended without answering (") +
                           strsignal(ended->si_status) + ")";
                }
                return "the extension ended without answering (exit status " +
                       std::to_string(ended->si_status) + ")";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "the extension ended without answering";
    }

    // The session is over: the child is stopped and every later request fails with `message`.
    ExtensionFailure fail(ExtensionFailure failure) {
        broken_ = failure;
        stop();
        return failure;
    }

    // How the child ended, once it has (a zombie counts), without reaping it.
    [[nodiscard]] std::optional<siginfo_t> childEnding() const {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid != pid_) {
            return std::nullopt;
        }
        return info;
    }

    void stop() {
        socket_ = foundation::FileDescriptor();
        if (pid_ > 0) {
            // Its socket closed, the child ends by itself; a child that does not is killed. A process
            // descriptor wakes the host the moment the child ends, where polling would add a nap to
            // every command; kernels without one fall back to the naps. Its messages are relayed
            // meanwhile.
            const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
            const foundation::FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
            while (!childEnding() && millisecondsLeft(deadline) > 0) {
                std::array<pollfd, 2> ready{pollfd{process.get(), POLLIN, 0},
                                            pollfd{errors_.get(), POLLIN, 0}};
                const int wait = process.valid() ? millisecondsLeft(deadline) : 2;
                if (::poll(ready.data(), ready.size(), wait) > 0 && ready[1].revents != 0) relayErrors();
            }
            // The whole group, while the child's own id still holds it (it is reaped only after), so
            // that whatever it may have left behind ends with it.
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (errors_.valid()) {
            relayErrors();
            errors_ = foundation::FileDescriptor();
            log_.finish();
        }
    }

    foundation::FileDescriptor socket_;
    foundation::FileDescriptor errors_;
    ExtensionLog log_;
    // Set by cancel(), from any thread; watched beside the socket while a reply is awaited.
    const foundation::FileDescriptor cancelled_{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    pid_t pid_ = -1;
    std::optional<ExtensionFailure> broken_;
};

}  // namespace

ExtensionProgram::ExtensionProgram(foundation::FileDescriptor executable,
                                   foundation::FileDescriptor moduleFolder, std::string name)
    : executable_(std::move(executable)), moduleFolder_(std::move(moduleFolder)), name_(std::move(name)) {}

std::shared_ptr<const ExtensionProgram> ExtensionProgram::thisExecutable() {
    const std::optional<std::filesystem::path> folder = foundation::openedModuleFolder();
    return std::make_shared<const ExtensionProgram>(
        openPath("/proc/self/exe", 0),
        folder ? openPath(folder->c_str(), O_DIRECTORY) : foundation::FileDescriptor(),
        foundation::executablePath().value_or("/proc/self/exe").string());
}

std::shared_ptr<const ExtensionProgram> ExtensionProgram::named(const std::string& executable) {
    const std::filesystem::path path(executable);
    const std::filesystem::path folder =
        foundation::moduleFolder(path.parent_path(), path.filename().string());
    return std::make_shared<const ExtensionProgram>(openPath(executable.c_str(), 0),
                                                    openPath(folder.c_str(), O_DIRECTORY), executable);
}

std::unique_ptr<ExtensionSession> startChildExtension(const ExtensionProgram& program,
                                                      const std::string& programName, bool requireSandbox,
                                                      ExtensionLogSink log) {
    return std::make_unique<ChildExtension>(program, programName, requireSandbox, std::move(log));
}

std::unique_ptr<ExtensionSession> startChildExtension(const std::string& programName, bool requireSandbox,
                                                      const std::string& executable) {
    const std::shared_ptr<const ExtensionProgram> program = executable == "/proc/self/exe"
                                                                ? ExtensionProgram::thisExecutable()
                                                                : ExtensionProgram::named(executable);
    return startChildExtension(*program, programName, requireSandbox, standardErrorLogSink());
}

}  // namespace widgetkit
