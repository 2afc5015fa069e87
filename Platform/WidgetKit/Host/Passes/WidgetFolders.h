#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace widgetkit {

// The folders under the user's real home that this executable's entitlements let the extension
// read: where the widget's data lives, and what a desktop host watches for changes.
std::vector<std::filesystem::path> extensionReadableFolders();

// Why a widget whose entries carry a record would show none: the first of the folders that does not
// exist, or holds no file, or else that none of its files could be read as a record.
std::string emptyStateReason(const std::vector<std::filesystem::path>& folders);

}  // namespace widgetkit
