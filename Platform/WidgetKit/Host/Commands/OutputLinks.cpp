#include "WidgetKit/Host/Commands/OutputLinks.h"

#include "Foundation/ProtectedLinks.h"

namespace widgetkit {

std::optional<std::filesystem::path> forbiddenOutputLink(const ParsedArguments& command) {
    for (const std::string_view option : {"out", "layout", "out-dir"}) {
        const auto value = command.value(option);
        if (!value || value->empty() || *value == "-") continue;
        // A file is replaced by a rename, never written through a link; only its folder is followed.
        const std::filesystem::path path(*value);
        const std::filesystem::path followed =
            option == "out-dir" ? path : (path.has_parent_path() ? path.parent_path() : ".");
        if (const auto forbidden = foundation::forbiddenLinkOnPath(followed)) return forbidden->link;
    }
    return std::nullopt;
}

std::string refusedLinkMessage(const std::filesystem::path& link) {
    return "will not follow the link '" + link.string() +
           "': another user owns it, in a folder anyone may write to";
}

}  // namespace widgetkit
