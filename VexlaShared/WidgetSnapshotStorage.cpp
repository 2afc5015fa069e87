// Where widget.json lives and how it is read and written. Nothing is cached: every call works out
// the path afresh and reads or writes the file whole.
#include <algorithm>
#include <array>
#include <string>

#include "Foundation/FileIO.h"
#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "Foundation/UserDatabase.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace vexla {
namespace {

// How much of home stands before the separator and "Library": trailing separators are dropped so
// exactly one stands there; an all-separator home is the root folder, an empty one no folder.
std::size_t keptLength(const std::string& home) {
    const std::size_t end = home.find_last_not_of('/');
    return end == std::string::npos ? 0 : end + 1;
}

// Writes the file's path under home to out, which has room for filePathLength(home) characters.
void writeFilePath(const std::string& home, char* out) {
    const std::size_t kept = keptLength(home);
    out = std::copy_n(home.data(), kept, out);
    if (!home.empty()) *out++ = '/';
    std::copy(kWidgetSnapshotRelativePath.begin(), kWidgetSnapshotRelativePath.end(), out);
}

std::size_t filePathLength(const std::string& home) {
    return keptLength(home) + (home.empty() ? 0 : 1) + kWidgetSnapshotRelativePath.size();
}

// The file's path as text, for a std::filesystem::path.
std::string filePath(const std::string& home) {
    std::string path(filePathLength(home), '\0');
    writeFilePath(home, path.data());
    return path;
}

// The file's path as a C string on the stack when it fits, which it nearly always does, so that a
// load spends no allocation on it; a longer one goes to the heap.
class FilePathText {
  public:
    explicit FilePathText(const std::string& home) {
        const std::size_t length = filePathLength(home);
        if (length < stack_.size()) {
            writeFilePath(home, stack_.data());
            stack_[length] = '\0';
        } else {
            heap_ = filePath(home);
        }
    }
    [[nodiscard]] const char* c_str() const { return heap_.empty() ? stack_.data() : heap_.c_str(); }

  private:
    std::array<char, 512> stack_;
    std::string heap_;
};

}  // namespace

std::filesystem::path WidgetSnapshot::realHome() {
    // The user database, not $HOME: inside the sandbox the process's home is its container.
    return foundation::realHomeDirectory();
}

std::filesystem::path WidgetSnapshot::file(const std::filesystem::path& home) {
    return std::filesystem::path(filePath(home.native()));
}

std::optional<WidgetSnapshot> WidgetSnapshot::load(const std::filesystem::path& home) {
    // The path stays plain text: a std::filesystem::path would split it into components, a few
    // allocations on every request, only for the system to be handed the text again.
    const std::optional<std::string> bytes = foundation::readWholeFile(FilePathText(home.native()).c_str());
    if (!bytes) return std::nullopt;
    foundation::JSONDecoder decoder;
    decoder.dateDecodingStrategy = foundation::DateDecodingStrategy::iso8601;
    return decoder.decode<WidgetSnapshot>(*bytes);
}

void WidgetSnapshot::save(const std::filesystem::path& home) const {
    foundation::JSONEncoder encoder;
    encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
    const std::optional<std::string> bytes = encoder.encode(*this);
    if (!bytes) return;  // nothing created, nothing touched
    const std::filesystem::path target = file(home);
    // A folder that cannot be created is ignored; the write below then fails on its own.
    static_cast<void>(foundation::createDirectories(target.parent_path()));
    static_cast<void>(foundation::writeAtomically(target, *bytes));
}

}  // namespace vexla
