#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "UI/Color.h"
#include "UI/DisplayList.h"
#include "UI/Geometry.h"

namespace ui {

// Where a direction falls along a conic gradient: 0 at startAngle, 1 at endAngle, angles in
// radians clockwise on screen from 3 o'clock. Directions outside the swept range take the nearest
// end, the gap being split at its middle. A sweep of a full turn or more shows its last full
// turn, the one ending at endAngle, so the end colour always meets the colours just before it.
// A negative sweep runs counter-clockwise. Nothing for non-finite input.
std::optional<double> conicLocation(double angle, double startAngle, double endAngle);

// Gradient stops made safe to sample: finite, locations clamped to 0...1 and in order (stable, so
// two stops at one location make a hard edge), colour components clamped to 0...1.
std::vector<GradientStop> sanitizedStops(std::span<const GradientStop> stops);

// The colour at `location` of sanitized, non-empty stops, interpolated with straight alpha;
// before the first stop its colour, after the last the last colour.
RGBA colorAtLocation(std::span<const GradientStop> stops, double location);

// Cairo has no conic gradient, so it is computed as a raster: fills `pixels` (ARGB32,
// premultiplied, `strideWords` words per row) with the gradient, where `userToRaster` maps the
// gradient's user space to raster pixels, pixel (i, j) covering [i, i+1] × [j, j+1]. Each pixel
// takes the colour of the direction of its centre. False (pixels untouched) when the map is not
// invertible, the paint is not finite or has no stops.
bool rasterizeConic(const ConicPaint& paint, const Affine& userToRaster, std::span<std::uint32_t> pixels,
                    int width, int height, int strideWords);

}  // namespace ui
