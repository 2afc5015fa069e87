#include "Foundation/WriteAll.h"

#include "Foundation/ReadExactly.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Both ends of a pipe, closed at the end.
struct Pipe {
    Pipe() {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    int read = -1;
    int write = -1;
};

std::atomic<int> alarms{0};

void onAlarm(int /*signal*/) {
    alarms.fetch_add(1, std::memory_order_relaxed);
}

TEST(WriteAll, EveryByteArrivesThroughShortWritesAndInterruptions) {
    // 4 MiB into a 64 KiB pipe drained in small bites: write(2) returns short counts, and a timer's
    // signal (installed without SA_RESTART) interrupts the blocked writes with EINTR.
    std::string bytes(std::size_t{4} * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    Pipe pipe;
    ASSERT_GE(pipe.write, 0);

    struct sigaction action {};
    action.sa_handler = onAlarm;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);

    std::string received;
    std::thread reader([&] {
        // The signal is for the writing thread.
        pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
        std::vector<char> chunk(1500);
        for (int reads = 0;; ++reads) {
            const ssize_t count = ::read(pipe.read, chunk.data(), chunk.size());
            if (count <= 0) break;
            received.append(chunk.data(), static_cast<std::size_t>(count));
            if (reads % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    itimerval timer{{0, 200}, {0, 200}};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    const std::error_code error = foundation::writeAll(pipe.write, bytes);
    timer = {};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    ::close(pipe.write);
    pipe.write = -1;
    reader.join();

    EXPECT_GT(alarms.load(), 0);  // the transfer outlasts several timer periods
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
}

TEST(WriteAll, SaysWhyAWriteFailed) {
    EXPECT_FALSE(foundation::writeAll(-1, ""));  // nothing to write never fails
    EXPECT_EQ(foundation::writeAll(-1, "x"), std::errc::bad_file_descriptor);
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    EXPECT_EQ(foundation::writeAll(readOnly, "x"), std::errc::bad_file_descriptor);
    ::close(readOnly);

    // A pipe nobody reads any more: EPIPE (with SIGPIPE ignored, as the host has it).
    Pipe pipe;
    ASSERT_GE(pipe.write, 0);
    ::close(pipe.read);
    pipe.read = -1;
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const unsigned char bytes[] = {1, 2, 3};
    EXPECT_EQ(foundation::writeAll(pipe.write, std::span<const unsigned char>(bytes)),
              std::errc::broken_pipe);
    std::signal(SIGPIPE, previous);

    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        EXPECT_EQ(foundation::writeAll(full, "x"), std::errc::no_space_on_device);
        ::close(full);
    }
}

// The reading side: short reads add up to exactly the length asked; the stream's end before it is
// a failure, and nothing is read past it.
TEST(ReadExactly, TakesShortReadsUpToTheLengthAndFailsAtAnEarlyEnd) {
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    std::thread writer([&] {
        for (const char* piece : {"ab", "cde", "fgh"}) {
            (void)foundation::writeAll(pipe.write, std::string_view(piece));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(pipe.write);
        pipe.write = -1;
    });
    std::string first = "left over";
    EXPECT_TRUE(foundation::readExactly(pipe.read, 4, first));
    EXPECT_EQ(first, "abcd");
    std::string rest;
    EXPECT_FALSE(foundation::readExactly(pipe.read, 5, rest));
    writer.join();
    std::string none = "x";
    EXPECT_TRUE(foundation::readExactly(pipe.read, 0, none));
    EXPECT_EQ(none, "");
}

}  // namespace
