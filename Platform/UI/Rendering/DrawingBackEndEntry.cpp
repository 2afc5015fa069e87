// The drawing back end's one entry, found by name when it is loaded as a module.
#include "UI/DrawingBackEnd.h"
#include "UI/PangoTextMeasurer.h"
#include "UI/Rendering/DrawingFunctions.h"

namespace {

const ui::TextMeasurer& thisThreadsMeasurer() {
    return ui::PangoTextMeasurer::forThisThread();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const ui::DrawingBackEnd* ui_drawing_back_end() {
    static constexpr ui::DrawingBackEnd backEnd{&thisThreadsMeasurer, &ui::drawing::rasterize,
                                                &ui::drawing::writeSVG, &ui::drawing::writePDF,
                                                &ui::drawing::writePNG};
    return &backEnd;
}
