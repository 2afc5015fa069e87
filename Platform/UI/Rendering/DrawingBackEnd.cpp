#include "UI/DrawingBackEnd.h"

#include "Foundation/LoadableModule.h"

// Null unless the back end is linked into this program.
extern "C" const ui::DrawingBackEnd* ui_drawing_back_end() __attribute__((weak));

namespace ui {
namespace {

const foundation::ModuleTable<DrawingBackEnd>& foundBackEnd() {
    static const foundation::ModuleTable<DrawingBackEnd> found =
        foundation::moduleTable(&ui_drawing_back_end, kDrawingModuleFile, kDrawingBackEndSymbol);
    return found;
}

}  // namespace

const DrawingBackEnd* drawingBackEnd() {
    return foundBackEnd().table;
}

std::optional<std::string> drawingUnavailableReason() {
    const foundation::ModuleTable<DrawingBackEnd>& found = foundBackEnd();
    if (found.table != nullptr) return std::nullopt;
    return found.failure;
}

}  // namespace ui
