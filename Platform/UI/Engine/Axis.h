#pragma once

#include <optional>

#include "UI/Geometry.h"
#include "UI/ProposedSize.h"

namespace ui::detail {

// The axis a stack lays its children out along. The algorithms written once for both axes read
// lengths along it and across it.
enum class Axis { horizontal, vertical };

inline double along(Size size, Axis axis) {
    return axis == Axis::horizontal ? size.width : size.height;
}
inline double across(Size size, Axis axis) {
    return axis == Axis::horizontal ? size.height : size.width;
}
inline std::optional<double> along(const ProposedSize& p, Axis axis) {
    return axis == Axis::horizontal ? p.width : p.height;
}
inline std::optional<double> across(const ProposedSize& p, Axis axis) {
    return axis == Axis::horizontal ? p.height : p.width;
}
inline ProposedSize proposal(Axis axis, std::optional<double> alongLength,
                             std::optional<double> acrossLength) {
    return axis == Axis::horizontal ? ProposedSize{alongLength, acrossLength}
                                    : ProposedSize{acrossLength, alongLength};
}
inline Size size(Axis axis, double alongLength, double acrossLength) {
    return axis == Axis::horizontal ? Size{alongLength, acrossLength} : Size{acrossLength, alongLength};
}

}  // namespace ui::detail
