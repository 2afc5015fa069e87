#include "UI/DrawingBackEnd.h"

#include "Foundation/LoadableModule.h"

// Null unless the back end is linked into this program.
extern "C" const ui::DrawingBackEnd* ui_drawing_back_end() __attribute__((weak));

namespace ui {
namespace {

struct FoundBackEnd {
    const DrawingBackEnd* backEnd = nullptr;
    std::string failure;
};

FoundBackEnd findBackEnd() {
    if (ui_drawing_back_end != nullptr) return {ui_drawing_back_end(), {}};
    const foundation::ModuleSymbol entry =
        foundation::moduleSymbol(kDrawingModuleFile, kDrawingBackEndSymbol);
    if (entry.address == nullptr) return {nullptr, entry.failure};
    // dlsym hands out functions as object pointers; POSIX guarantees the round trip.
    const auto* backEnd = reinterpret_cast<const DrawingBackEnd* (*)()>(entry.address)();
    if (backEnd == nullptr) return {nullptr, std::string(kDrawingModuleFile) + " offers no back end"};
    return {backEnd, {}};
}

const FoundBackEnd& foundBackEnd() {
    static const FoundBackEnd found = findBackEnd();
    return found;
}

}  // namespace

const DrawingBackEnd* drawingBackEnd() {
    return foundBackEnd().backEnd;
}

std::optional<std::string> drawingUnavailableReason() {
    const FoundBackEnd& found = foundBackEnd();
    if (found.backEnd != nullptr) return std::nullopt;
    return found.failure;
}

}  // namespace ui
