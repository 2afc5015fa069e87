// widget.json is replaced atomically between processes: a writer process saves changing snapshots in
// a loop while reader processes load. Before the first save every read is absent; afterwards every
// read is exactly one of the written snapshots, never a torn or mixed one, also while the writer is
// killed with SIGKILL at random moments. Bounded in time and count.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace {

namespace fs = std::filesystem;
using vexla::WidgetSnapshot;

constexpr int kReaders = 4;
constexpr auto kReaderLimit = std::chrono::seconds(30);

// Snapshots that differ in every field and in the length of their JSON form (optional keys present
// or not, numbers of many widths), so a torn or mixed file cannot pass for one of them.
std::vector<WidgetSnapshot> writtenSnapshots() {
    std::vector<WidgetSnapshot> snapshots;
    const auto base = foundation::Date::fromSecondsAndNanoseconds(1714555800, 0);
    std::int64_t magnitude = 1;  // up to 31^12, so that 7 times it still fits in 64 bits
    for (int i = 0; i < 12; ++i) {
        magnitude *= 31;
        snapshots.emplace_back(base.addingTimeInterval(i * 3600.0), i * 9 - 4, i,
                               i % 2 == 0 ? std::optional(magnitude) : std::nullopt, magnitude * 7 + i,
                               magnitude + i,
                               i % 3 == 0 ? std::optional(base.addingTimeInterval(-i * 60.0)) : std::nullopt);
    }
    return snapshots;
}

struct ReaderCounts {
    long reads = 0;
    long absentBefore = 0;  // before the reader first saw a snapshot
    long absentAfter = 0;   // a failed read once a file had been seen: a torn or missing file
    long written = 0;       // exactly one of the written snapshots
    long foreign = 0;       // decodes, but to none of them: a mixed file

    ReaderCounts& operator+=(const ReaderCounts& other) {
        reads += other.reads;
        absentBefore += other.absentBefore;
        absentAfter += other.absentAfter;
        written += other.written;
        foreign += other.foreign;
        return *this;
    }
};

// Loads until the stop pipe closes (or the bounds run out) and reports its counts on one line.
std::string readUntilStopped(const fs::path& home, int stopRead, int stopWrite) {
    close(stopWrite);  // the parent's end; keeping a copy would hide the close
    const auto snapshots = writtenSnapshots();
    const auto deadline = std::chrono::steady_clock::now() + kReaderLimit;
    ReaderCounts counts;
    bool seen = false;
    for (;;) {
        pollfd stop{stopRead, POLLIN, 0};
        if (poll(&stop, 1, 0) > 0 || counts.reads >= 2'000'000 ||
            std::chrono::steady_clock::now() > deadline) {
            break;
        }
        const auto loaded = WidgetSnapshot::load(home);
        ++counts.reads;
        if (!loaded) {
            ++(seen ? counts.absentAfter : counts.absentBefore);
            continue;
        }
        seen = true;
        ++(std::find(snapshots.begin(), snapshots.end(), *loaded) != snapshots.end() ? counts.written
                                                                                     : counts.foreign);
    }
    std::ostringstream out;
    out << counts.reads << ' ' << counts.absentBefore << ' ' << counts.absentAfter << ' ' << counts.written
        << ' ' << counts.foreign;
    return out.str();
}

ReaderCounts parseCounts(const std::string& line) {
    ReaderCounts counts;
    std::istringstream in(line);
    in >> counts.reads >> counts.absentBefore >> counts.absentAfter >> counts.written >> counts.foreign;
    return counts;
}

// Saves the snapshots in turn, starting at `first`, for `duration` or `limit` saves; reports the count.
std::string saveInTurn(const fs::path& home, std::size_t first, std::chrono::milliseconds duration,
                       long limit) {
    const auto snapshots = writtenSnapshots();
    const auto end = std::chrono::steady_clock::now() + duration;
    long saves = 0;
    while (saves < limit && std::chrono::steady_clock::now() < end) {
        snapshots[(first + static_cast<std::size_t>(saves)) % snapshots.size()].save(home);
        ++saves;
    }
    return std::to_string(saves);
}

class TortureSnapshotReplacementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vexla-torture-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        ASSERT_EQ(pipe(stop_), 0);
    }

    void TearDown() override {
        if (stop_[0] >= 0) close(stop_[0]);
        if (stop_[1] >= 0) close(stop_[1]);
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

    void startReaders() {
        for (int i = 0; i < kReaders; ++i) {
            readers_.push_back(
                hardening::startChild([this] { return readUntilStopped(home_, stop_[0], stop_[1]); }));
            ASSERT_GE(readers_.back().pid, 0);
        }
    }

    ReaderCounts stopReaders() {
        close(stop_[1]);
        stop_[1] = -1;
        ReaderCounts total;
        for (const auto& reader : readers_) {
            const auto result = hardening::finishChild(reader, kReaderLimit + std::chrono::seconds(10));
            EXPECT_TRUE(result.exitedWith(0)) << result.err;
            total += parseCounts(result.out);
        }
        readers_.clear();
        return total;
    }

    // Files in the snapshot's folder other than widget.json.
    std::vector<fs::path> strays() const {
        std::vector<fs::path> found;
        const fs::path folder = WidgetSnapshot::file(home_).parent_path();
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->path().filename() != "widget.json") found.push_back(it->path().filename());
        }
        return found;
    }

    fs::path home_;
    int stop_[2] = {-1, -1};
    std::vector<hardening::RunningChild> readers_;
};

TEST_F(TortureSnapshotReplacementTest, ReadersSeeNothingBeforeTheFirstSaveAndWholeSnapshotsAfter) {
    startReaders();
    // Let the readers run against the empty home first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto writer =
        hardening::runInChild([this] { return saveInTurn(home_, 0, std::chrono::milliseconds(1500), 5000); },
                              std::chrono::seconds(30));
    ASSERT_TRUE(writer.exitedWith(0)) << writer.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const ReaderCounts counts = stopReaders();

    std::cout << "[          ] saves " << writer.out << ", reads " << counts.reads << " ("
              << counts.absentBefore << " before the first save, " << counts.written << " after)\n";
    EXPECT_GT(std::stol(writer.out), 10);
    EXPECT_GT(counts.absentBefore, 0) << "readers ran before the first save";
    EXPECT_GT(counts.written, 0) << "readers ran after it";
    EXPECT_EQ(counts.absentAfter, 0)
        << "a read failed once the file existed: torn or missing during a replace";
    EXPECT_EQ(counts.foreign, 0) << "a read decoded to a snapshot nobody wrote";
    EXPECT_TRUE(strays().empty()) << "a writer that finishes leaves no temporary file";
}

TEST_F(TortureSnapshotReplacementTest, AWriterKilledAtRandomMomentsAlwaysLeavesAWrittenSnapshot) {
    const auto snapshots = writtenSnapshots();
    snapshots.front().save(home_);
    startReaders();

    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> pause(0, 15000);  // microseconds before the kill
    constexpr int kKills = 60;
    int survived = 0;
    for (int round = 0; round < kKills; ++round) {
        const auto writer = hardening::startChild([this, round] {
            return saveInTurn(home_, static_cast<std::size_t>(round), std::chrono::seconds(5), 1'000'000);
        });
        ASSERT_GE(writer.pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        kill(writer.pid, SIGKILL);
        const auto result = hardening::finishChild(writer, std::chrono::seconds(10));
        ASSERT_EQ(result.signal, SIGKILL) << "the writer was still saving when killed";
        const auto loaded = WidgetSnapshot::load(home_);
        ASSERT_TRUE(loaded.has_value()) << "round " << round << ": the file does not decode";
        ASSERT_NE(std::find(snapshots.begin(), snapshots.end(), *loaded), snapshots.end())
            << "round " << round;
        ++survived;
    }
    const ReaderCounts counts = stopReaders();
    const auto left = strays();

    std::cout << "[          ] kills survived " << survived << ", concurrent reads " << counts.reads
              << ", temporary files left behind " << left.size() << "\n";
    EXPECT_EQ(survived, kKills);
    EXPECT_GT(counts.written, 0);
    EXPECT_EQ(counts.absentBefore + counts.absentAfter, 0) << "the file existed throughout: no read may fail";
    EXPECT_EQ(counts.foreign, 0);
    // The content is written into an unnamed file, named only for the instant before the rename, so
    // a killed writer almost never leaves a file behind; if it does, at most one per kill, never
    // under the final name, and it hides nothing from the reader.
    EXPECT_LE(left.size(), static_cast<std::size_t>(kKills));
    for (const auto& name : left) {
        EXPECT_NE(name.extension(), ".json") << name << " could be taken for the snapshot";
    }
}

}  // namespace
