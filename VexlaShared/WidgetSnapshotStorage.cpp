// Where widget.json lives and how it is read and written. Nothing is cached: every call works out
// the path afresh and reads or writes the file whole.
#include <string>

#include <unistd.h>

#include "Foundation/FileIO.h"
#include "Foundation/JSONDecoder.h"
#include "Foundation/JSONEncoder.h"
#include "Foundation/UserDatabase.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace vexla {
namespace {

// The file's path text under home, built in one allocation. Trailing separators are dropped so
// exactly one stands before "Library"; an all-separator home is the root folder.
std::string filePath(const std::string& home) {
    const std::size_t end = home.find_last_not_of('/');
    const std::size_t kept = end == std::string::npos ? 0 : end + 1;
    std::string path;
    path.reserve(kept + 1 + kWidgetSnapshotRelativePath.size());
    path.append(home, 0, kept);
    if (!home.empty()) path.push_back('/');
    path.append(kWidgetSnapshotRelativePath);
    return path;
}

}  // namespace

std::filesystem::path WidgetSnapshot::realHome() {
    // The user database, not $HOME: inside the sandbox the process's home is its container.
    if (std::optional<std::string> home = foundation::homeDirectoryOfUser(::getuid())) {
        return std::filesystem::path(std::move(*home));
    }
    return foundation::homeDirectory();
}

std::filesystem::path WidgetSnapshot::file(const std::filesystem::path& home) {
    return std::filesystem::path(filePath(home.native()));
}

std::optional<WidgetSnapshot> WidgetSnapshot::load(const std::filesystem::path& home) {
    // The path stays a plain string: a std::filesystem::path would split it into components, a few
    // allocations on every request, only for the system to be handed the text again.
    const std::optional<std::string> bytes = foundation::readWholeFile(filePath(home.native()).c_str());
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
