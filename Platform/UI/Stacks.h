#pragma once

#include <optional>
#include <vector>

#include "UI/View.h"

namespace ui {

// Stacks lay their children out along one axis with `spacing` between neighbours (absent:
// kDefaultSpacing, 8 pt, between every pair) and align them across it. The length along the axis
// is offered to the children other than spacers, higher layoutPriority first and then the least
// flexible first, each getting an equal share of what is left once the spacers' minimums are
// set aside; the spacers then share the leftover equally, never below their minimum length.
// Empty views (a default AnyView) are left out, spacing included.
class VStack : public AnyView {
  public:
    explicit VStack(std::vector<AnyView> children)
        : VStack(HorizontalAlignment::center, std::nullopt, std::move(children)) {}
    VStack(HorizontalAlignment alignment, std::vector<AnyView> children)
        : VStack(alignment, std::nullopt, std::move(children)) {}
    VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children);
};

// In an HStack, `firstTextBaseline` and `lastTextBaseline` line up the baselines of the
// children's text; a child without text aligns its bottom edge.
class HStack : public AnyView {
  public:
    explicit HStack(std::vector<AnyView> children)
        : HStack(VerticalAlignment::center, std::nullopt, std::move(children)) {}
    HStack(VerticalAlignment alignment, std::vector<AnyView> children)
        : HStack(alignment, std::nullopt, std::move(children)) {}
    HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<AnyView> children);
};

// Children back to front, each offered the whole proposal and aligned; the stack is the union of
// their frames.
class ZStack : public AnyView {
  public:
    explicit ZStack(std::vector<AnyView> children) : ZStack(Alignment::center, std::move(children)) {}
    ZStack(Alignment alignment, std::vector<AnyView> children);
};

// Flexible space along the axis of the stack it stands in, and nothing across it; outside an
// HStack or VStack it is flexible on both axes. The minimum length defaults to kDefaultSpacing.
class Spacer : public AnyView {
  public:
    explicit Spacer(std::optional<double> minLength = std::nullopt);
};

// Children without a layout of their own: in a stack they count as the stack's children; alone,
// they are laid out like a ZStack's.
class Group : public AnyView {
  public:
    explicit Group(std::vector<AnyView> children);
};

}  // namespace ui
