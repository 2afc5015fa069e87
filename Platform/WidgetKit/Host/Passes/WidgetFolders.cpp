/*
 * Turns the executable's sandbox entitlements into absolute folders, and explains from the state
 * of such folders why a widget has nothing to show.
 */
#include "WidgetKit/Host/Passes/WidgetFolders.h"

#include <system_error>

#include "WidgetKit/Sandbox/SandboxEntitlements.h"
#include "WidgetKit/Sandbox/SandboxStartup.h"
#include "WidgetKit/Sandbox/SignedEntitlements.h"

namespace widgetkit {

std::vector<std::filesystem::path> extensionReadableFolders() {
    std::vector<std::filesystem::path> folders;
    const SandboxEntitlements entitlements = signedEntitlements();
    // Without the app sandbox the list stays empty, which emptyStateReason words as having no data
    // folder.
    if (!entitlements.appSandbox) return folders;
    const std::filesystem::path home = sandboxRealHome();
    for (const std::filesystem::path& subpath : honouredHomeExceptions(entitlements)) {
        folders.push_back((home / subpath).lexically_normal());
    }
    return folders;
}

std::string emptyStateReason(const std::vector<std::filesystem::path>& folders) {
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) return "'" + folder.string() + "' does not exist";
        bool holdsFile = false;
        // The error_code forms keep a folder that cannot be opened from throwing: the loop ends
        // and the folder counts as holding no file.
        for (auto item = std::filesystem::directory_iterator(folder, error);
             !error && item != std::filesystem::directory_iterator(); item.increment(error)) {
            if (item->is_regular_file(error)) {
                holdsFile = true;
                break;
            }
        }
        if (!holdsFile) return "'" + folder.string() + "' holds no file";
    }
    if (folders.empty()) return "the widget has no data folder";
    // Each folder holds a file by now, so the contents are to blame; only the first is named.
    return "no readable snapshot in '" + folders.front().string() + "'";
}

}  // namespace widgetkit
