#include "UI/Text/UTF8Text.h"

#include "Foundation/UTF8.h"

namespace ui::detail {

std::string sanitizedUTF8(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = foundation::utf8SequenceLength(text, i);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // NUL would end the text for C APIs; show it as nothing.
        if (!(length == 1 && text[i] == '\0')) result.append(text.substr(i, length));
        i += length;
    }
    return result;
}

}  // namespace ui::detail
