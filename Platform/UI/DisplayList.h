#pragma once

#include <string>
#include <variant>
#include <vector>

#include "UI/Color.h"
#include "UI/Geometry.h"
#include "UI/ResolvedFont.h"

namespace ui {

// What layout hands to renderers: drawing commands in widget coordinates (points, y down),
// every colour already resolved for the scheme in force where it was drawn. Renderers keep a
// current transform (starting at identity) that PushTransform/PopTransform change; paths and
// paints are given in that current user space.

struct GradientStop {
    double location = 0;  // 0...1 along the gradient
    RGBA color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct LinearPaint {
    Point start;
    Point end;
    std::vector<GradientStop> stops;
    friend bool operator==(const LinearPaint&, const LinearPaint&) = default;
};

// Beyond endRadius the last colour continues.
struct RadialPaint {
    Point center;
    double startRadius = 0;
    double endRadius = 0;
    std::vector<GradientStop> stops;
    friend bool operator==(const RadialPaint&, const RadialPaint&) = default;
};

// A conic gradient. Angles in radians, clockwise on screen from 3 o'clock (the +x axis, y down).
// Outside [startAngle, endAngle] the nearest end colour continues.
struct ConicPaint {
    Point center;
    double startAngle = 0;
    double endAngle = 0;
    std::vector<GradientStop> stops;
    friend bool operator==(const ConicPaint&, const ConicPaint&) = default;
};

using Paint = std::variant<RGBA, LinearPaint, RadialPaint, ConicPaint>;

struct PathElement {
    enum class Kind { moveTo, lineTo, curveTo, close };
    Kind kind = Kind::moveTo;
    Point points[3] = {};  // moveTo/lineTo use points[0]; curveTo uses all three
    friend bool operator==(const PathElement&, const PathElement&) = default;
};

struct Path {
    std::vector<PathElement> elements;

    void moveTo(Point p) { elements.push_back({PathElement::Kind::moveTo, {p, {}, {}}}); }
    void lineTo(Point p) { elements.push_back({PathElement::Kind::lineTo, {p, {}, {}}}); }
    void curveTo(Point c1, Point c2, Point p) {
        elements.push_back({PathElement::Kind::curveTo, {c1, c2, p}});
    }
    void close() { elements.push_back({PathElement::Kind::close, {}}); }
    [[nodiscard]] bool empty() const { return elements.empty(); }
    friend bool operator==(const Path&, const Path&) = default;
};

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    std::vector<double> dash = {};
    double dashPhase = 0;
    friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

struct FillCommand {
    Path path;
    Paint paint;
};

struct StrokeCommand {
    Path path;
    StrokeStyle style;
    Paint paint;
};

// One line of laid-out text. `origin` is the left end of the baseline. The renderer shapes
// `text` with `font` as a single line (no wrapping) and fills the glyphs with `paint`.
struct TextCommand {
    std::string text;
    ResolvedFont font;
    Point origin;
    Rect bounds;  // the line's layout box, for gradients and clipping checks
    Paint paint;
};

struct PushTransform {
    Affine transform;  // concatenated onto the current one
};
struct PopTransform {};

struct PushClip {
    Path path;  // intersected with the current clip
};
struct PopClip {};

// Multiplies the alpha of everything up to the matching PopOpacity.
struct PushOpacity {
    double opacity = 1;
};
struct PopOpacity {};

// Roles the host treats differently in accented rendering: the backdrop behind the content
// (dimmed to grey) and the accent group (tinted as one).
enum class GroupRole { backdrop, accent };
struct BeginGroup {
    GroupRole role = GroupRole::accent;
};
struct EndGroup {};

// A clickable area in widget coordinates (already transformed), innermost last.
struct LinkRegion {
    Rect rect;
    std::string url;
};

using DisplayCommand =
    std::variant<FillCommand, StrokeCommand, TextCommand, PushTransform, PopTransform, PushClip, PopClip,
                 PushOpacity, PopOpacity, BeginGroup, EndGroup, LinkRegion>;

struct DisplayList {
    Size size;  // the drawing's extent in points
    std::vector<DisplayCommand> commands;
};

}  // namespace ui
