#include "Foundation/FileIO.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Support/TemporaryFolder.h"  // tests/Foundation

namespace {

void writePlain(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// A Unix socket bound at path, closed (the name stays) at the end.
class BoundSocket {
  public:
    explicit BoundSocket(const std::filesystem::path& path) : descriptor_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        if (descriptor_ < 0 || text.size() >= sizeof address.sun_path) return;
        text.copy(address.sun_path, text.size());
        bound_ = ::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    ~BoundSocket() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    [[nodiscard]] bool bound() const { return bound_; }

  private:
    int descriptor_;
    bool bound_ = false;
};

TEST(ReadWholeFile, ReadsRegularFilesAndFollowsSymlinks) {
    const TemporaryFolder folder;
    const std::string content = std::string("{\"a\":1}\0tail", 12);
    writePlain(folder.path() / "file", content);
    writePlain(folder.path() / "empty", "");
    writePlain(folder.path() / "limit", std::string(foundation::kMaximumWholeFileSize, 'x'));
    std::filesystem::create_symlink(folder.path() / "file", folder.path() / "link");

    EXPECT_EQ(foundation::readWholeFile(folder.path() / "file"), content);
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "link"), content);
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "empty"), "");
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "limit")->size(), foundation::kMaximumWholeFileSize);
    // A regular file whose reported size (0) is not its content: read on until the end all the same.
    const auto status = foundation::readWholeFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Name:"), std::string::npos);
}

TEST(ReadWholeFile, FileShorterThanItsReportedSizeEndsAtItsEnd) {
    // sysfs reports a page for a few bytes of content: the read stops at the end, as it must for a
    // file that shrinks between fstat and read, and yields exactly what is there.
    const char* path = "/sys/devices/system/cpu/online";
    struct stat status {};
    if (::stat(path, &status) != 0 || status.st_size != 4096) GTEST_SKIP() << "no sysfs page file";
    std::ifstream stream(path, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    ASSERT_LT(expected.size(), 4096U);
    EXPECT_EQ(foundation::readWholeFile(path), expected);
}

TEST(ReadWholeFile, AnythingButASmallRegularFileIsAbsentAtOnce) {
    const TemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(folder.path() / "folder");
    std::filesystem::create_symlink("/dev/zero", folder.path() / "device");
    std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling");
    writePlain(folder.path() / "huge", std::string(2 * 1024 * 1024, 'x'));
    writePlain(folder.path() / "justOver", std::string(foundation::kMaximumWholeFileSize + 1, 'x'));

    // A FIFO without a writer would block an ordinary open or read forever; here it must not.
    for (const char* name : {"fifo", "folder", "device", "dangling", "huge", "justOver", "missing"}) {
        EXPECT_FALSE(foundation::readWholeFile(folder.path() / name)) << name;
    }
    EXPECT_FALSE(foundation::readWholeFile(""));
    EXPECT_FALSE(foundation::readWholeFile(folder.path() / "missing" / "below"));
}

TEST(ReadWholeFile, SaysWhyTheContentIsAbsent) {
    const TemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directory(folder.path() / "folder");
    std::filesystem::create_symlink("/dev/null", folder.path() / "device");
    std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling");
    std::filesystem::create_symlink(folder.path() / "loop", folder.path() / "loop");
    writePlain(folder.path() / "plain", "x");
    writePlain(folder.path() / "justOver", std::string(foundation::kMaximumWholeFileSize + 1, 'x'));
    const BoundSocket socket(folder.path() / "socket");
    ASSERT_TRUE(socket.bound());

    struct Case {
        std::filesystem::path path;
        std::error_code error;
        const char* message;
    };
    const Case cases[] = {
        {folder.path() / "missing", std::make_error_code(std::errc::no_such_file_or_directory),
         "No such file or directory"},
        {folder.path() / "missing" / "below", std::make_error_code(std::errc::no_such_file_or_directory),
         "No such file or directory"},
        {"", std::make_error_code(std::errc::no_such_file_or_directory), "No such file or directory"},
        {folder.path() / "dangling", std::make_error_code(std::errc::no_such_file_or_directory),
         "No such file or directory"},
        {folder.path() / "plain" / "below", std::make_error_code(std::errc::not_a_directory),
         "Not a directory"},
        {folder.path() / "loop", std::make_error_code(std::errc::too_many_symbolic_link_levels),
         "Too many levels of symbolic links"},
        {folder.path() / std::string(300, 'n'), std::make_error_code(std::errc::filename_too_long),
         "File name too long"},
        {folder.path() / "folder", std::make_error_code(std::errc::is_a_directory), "Is a directory"},
        {folder.path() / "fifo", foundation::FileError::namedPipe, "a named pipe, not a regular file"},
        {folder.path() / "device", foundation::FileError::device, "a device, not a regular file"},
        {folder.path() / "socket", foundation::FileError::socket, "a socket, not a regular file"},
        {folder.path() / "justOver", foundation::FileError::tooLarge, "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        std::error_code error = std::make_error_code(std::errc::io_error);  // replaced, not kept
        EXPECT_FALSE(foundation::readWholeFile(c.path, error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path << ": " << error.message();
        EXPECT_EQ(error.message(), c.message) << c.path;
        // The path in the system's form says the same.
        std::error_code plain;
        EXPECT_FALSE(foundation::readWholeFile(c.path.c_str(), plain));
        EXPECT_EQ(plain, c.error) << c.path;
    }

    std::error_code error = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "plain", error), "x");
    EXPECT_FALSE(error);  // cleared on success
    EXPECT_EQ(foundation::fileErrorCategory().name(), std::string("foundation.file"));
    EXPECT_EQ(std::error_code(foundation::FileError::tooLarge), std::errc::file_too_large);
    EXPECT_NE(std::error_code(foundation::FileError::namedPipe), std::errc::file_too_large);
}

TEST(ReadWholeFile, UnreadableFileIsAbsent) {
    if (runningAsRoot()) GTEST_SKIP() << "permissions do not stop root";
    const TemporaryFolder folder;
    writePlain(folder.path() / "secret", "x");
    std::filesystem::permissions(folder.path() / "secret", std::filesystem::perms::none);
    EXPECT_FALSE(foundation::readWholeFile(folder.path() / "secret"));
    std::error_code error;
    EXPECT_FALSE(foundation::readWholeFile(folder.path() / "secret", error));
    EXPECT_EQ(error, std::errc::permission_denied);
}

TEST(WriteAtomically, CreatesAndReplacesWholeLeavingNoTemporaryFile) {
    const TemporaryFolder folder;
    const auto target = folder.path() / "widget.json";
    ASSERT_TRUE(foundation::writeAtomically(target, "first, a longer content"));
    EXPECT_EQ(foundation::readWholeFile(target), "first, a longer content");
    ASSERT_TRUE(foundation::writeAtomically(target, "second"));
    EXPECT_EQ(foundation::readWholeFile(target), "second");
    ASSERT_TRUE(foundation::writeAtomically(target, ""));
    EXPECT_EQ(foundation::readWholeFile(target), "");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"widget.json"});
}

TEST(WriteAtomically, CreatesWithMode0644LessTheUmask) {
    const TemporaryFolder folder;
    const mode_t previous = ::umask(027);
    const bool written = foundation::writeAtomically(folder.path() / "file", "x");
    ::umask(previous);
    ASSERT_TRUE(written);
    struct stat status {};
    ASSERT_EQ(::stat((folder.path() / "file").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640U);
}

TEST(WriteAtomically, FailureLeavesTheOldFileAndNoTemporaryFile) {
    const TemporaryFolder folder;
    writePlain(folder.path() / "plain", "not a folder");
    // The parent is a regular file: fails for root too.
    EXPECT_FALSE(foundation::writeAtomically(folder.path() / "plain" / "widget.json", "x"));
    EXPECT_FALSE(foundation::writeAtomically(folder.path() / "missing" / "widget.json", "x"));
    // A folder in the way of the rename.
    std::filesystem::create_directory(folder.path() / "taken");
    writePlain(folder.path() / "taken" / "inside", "kept");
    EXPECT_FALSE(foundation::writeAtomically(folder.path() / "taken", "x"));
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "taken" / "inside"), "kept");
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"plain", "taken"}));
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "plain"), "not a folder");
}

TEST(WriteAtomically, SaysWhyItFailed) {
    const TemporaryFolder folder;
    writePlain(folder.path() / "plain", "not a folder");
    std::filesystem::create_directory(folder.path() / "taken");
    struct Case {
        std::filesystem::path path;
        std::errc error;
    };
    const Case cases[] = {
        {folder.path() / "plain" / "widget.json", std::errc::not_a_directory},
        {folder.path() / "missing" / "widget.json", std::errc::no_such_file_or_directory},
        {folder.path() / "taken", std::errc::is_a_directory},  // a folder in the way of the rename
        {folder.path() / "taken" / "", std::errc::is_a_directory},
        {"", std::errc::no_such_file_or_directory},
        {folder.path() / std::string(300, 'n'), std::errc::filename_too_long},
    };
    for (const Case& c : cases) {
        std::error_code error;
        EXPECT_FALSE(foundation::writeAtomically(c.path, "x", error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path << ": " << error.message();
    }
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"plain", "taken"}));

    std::error_code error = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(foundation::writeAtomically(folder.path() / "widget.json", "new", error));
    EXPECT_FALSE(error);
    EXPECT_EQ(foundation::readWholeFile(folder.path() / "widget.json"), "new");
}

TEST(WriteAtomically, ReadOnlyFolderKeepsTheOldFile) {
    if (runningAsRoot()) GTEST_SKIP() << "permissions do not stop root";
    const TemporaryFolder folder;
    const auto target = folder.path() / "widget.json";
    ASSERT_TRUE(foundation::writeAtomically(target, "old"));
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(foundation::writeAtomically(target, "new"));
    std::error_code error;
    EXPECT_FALSE(foundation::writeAtomically(target, "new", error));
    EXPECT_EQ(error, std::errc::permission_denied);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(foundation::readWholeFile(target), "old");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"widget.json"});
}

TEST(WriteAtomically, ConcurrentWritersEachLeaveOneWholeContent) {
    const TemporaryFolder folder;
    const auto target = folder.path() / "widget.json";
    std::vector<std::string> contents;
    for (int i = 0; i < 8; ++i) contents.push_back(std::string(1000 + i, static_cast<char>('a' + i)));
    std::vector<std::thread> writers;
    for (const std::string& content : contents) {
        writers.emplace_back([&target, &content] {
            for (int round = 0; round < 20; ++round) {
                EXPECT_TRUE(foundation::writeAtomically(target, content));
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    const auto result = foundation::readWholeFile(target);
    ASSERT_TRUE(result);
    EXPECT_NE(std::find(contents.begin(), contents.end(), *result), contents.end());
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"widget.json"});
}

// Chunks of a content, as a producer hands them to the sink.
foundation::ContentProducer producing(const std::vector<std::string>& chunks) {
    return [chunks](const foundation::ByteSink& sink) {
        for (const std::string& chunk : chunks) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
            if (!sink(std::span(bytes, chunk.size()))) return false;
        }
        return true;
    };
}

TEST(WriteAtomically, StreamsWhatTheProducerWrites) {
    const TemporaryFolder folder;
    const auto target = folder.path() / "render.png";
    const std::vector<std::string> chunks = {"head,", "", std::string(std::size_t{3} * 1024 * 1024, 'b'),
                                             ",tail"};
    std::error_code error = std::make_error_code(std::errc::io_error);
    ASSERT_TRUE(foundation::writeAtomically(target, producing(chunks), error));
    EXPECT_FALSE(error);
    std::ifstream stream(target, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(content == chunks[0] + chunks[2] + chunks[3]);
    EXPECT_TRUE(foundation::writeAtomically(target, producing({"second"})));
    EXPECT_EQ(foundation::readWholeFile(target), "second");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"render.png"});
}

TEST(WriteAtomically, AProducerThatGivesUpOrThrowsLeavesTheOldFile) {
    const TemporaryFolder folder;
    const auto target = folder.path() / "render.svg";
    ASSERT_TRUE(foundation::writeAtomically(target, "old"));
    int runs = 0;
    const foundation::ContentProducer givesUp = [&runs](const foundation::ByteSink& sink) {
        ++runs;
        const unsigned char partial[] = {'n', 'e'};
        static_cast<void>(sink(partial));
        return false;
    };
    std::error_code error;
    EXPECT_FALSE(foundation::writeAtomically(target, givesUp, error));
    EXPECT_EQ(error, std::errc::operation_canceled);
    EXPECT_EQ(runs, 1);
    const foundation::ContentProducer throws = [](const foundation::ByteSink& sink) -> bool {
        const unsigned char partial[] = {'n', 'e'};
        static_cast<void>(sink(partial));
        throw std::runtime_error("the renderer failed");
    };
    EXPECT_THROW(static_cast<void>(foundation::writeAtomically(target, throws)), std::runtime_error);
    EXPECT_EQ(foundation::readWholeFile(target), "old");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"render.svg"});
    // The same reasons as for bytes when the file cannot be made at all.
    EXPECT_FALSE(foundation::writeAtomically(folder.path() / "missing" / "x", producing({"x"}), error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST(WriteAtomically, AFailedWriteStopsTheSinkAndSaysWhy) {
    // A file-size limit makes the writes past 1000 bytes fail with EFBIG.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const TemporaryFolder folder;
    const auto target = folder.path() / "big";
    ASSERT_TRUE(foundation::writeAtomically(target, "old"));
    std::vector<bool> answers;
    const foundation::ContentProducer producer = [&answers](const foundation::ByteSink& sink) {
        const std::vector<unsigned char> chunk(600, 'x');
        for (int i = 0; i < 3; ++i) answers.push_back(sink(chunk));
        return true;  // goes on regardless: the write error still counts
    };
    rlimit limited = previous;
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::error_code error;
    const bool written = foundation::writeAtomically(target, producer, error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, std::errc::file_too_large) << error.message();
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(foundation::readWholeFile(target), "old");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"big"});
}

TEST(CreateDirectories, CreatesTheChainAndAcceptsAnExistingFolder) {
    const TemporaryFolder folder;
    const auto chain = folder.path() / "Library" / "Application Support" / "Vexla";
    EXPECT_TRUE(foundation::createDirectories(chain));
    EXPECT_TRUE(std::filesystem::is_directory(chain));
    EXPECT_TRUE(foundation::createDirectories(chain));
    writePlain(folder.path() / "file", "x");
    EXPECT_FALSE(foundation::createDirectories(folder.path() / "file"));
    EXPECT_FALSE(foundation::createDirectories(folder.path() / "file" / "below"));

    struct Case {
        std::filesystem::path path;
        std::errc error;
    };
    const Case cases[] = {
        {folder.path() / "file", std::errc::not_a_directory},
        {folder.path() / "file" / "below", std::errc::not_a_directory},
        {"", std::errc::no_such_file_or_directory},
        {folder.path() / std::string(300, 'n') / "below", std::errc::filename_too_long},
    };
    for (const Case& c : cases) {
        std::error_code error;
        EXPECT_FALSE(foundation::createDirectories(c.path, error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path << ": " << error.message();
    }
    std::error_code error = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(foundation::createDirectories(chain, error));
    EXPECT_FALSE(error);
    EXPECT_TRUE(foundation::createDirectories(folder.path() / "new" / "chain", error));
    EXPECT_FALSE(error);
}

}  // namespace
