#pragma once

#include <limits>
#include <optional>

#include "UI/Geometry.h"

namespace ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

// What a parent offers a child. Each axis is a length (zero and infinity included) or
// unspecified (nullopt), which asks for the child's ideal length on that axis.
struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;

    static ProposedSize of(Size size) { return {size.width, size.height}; }

    // Unspecified axes become `fallback`'s.
    [[nodiscard]] Size replacingUnspecified(Size fallback) const {
        return Size{width.value_or(fallback.width), height.value_or(fallback.height)};
    }
    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

}  // namespace ui
