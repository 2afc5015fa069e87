#pragma once

#include <cstdint>

namespace ui {

// Edges of a view, usable as a set: `Edge::horizontal` is leading | trailing.
enum class Edge : std::uint8_t {
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = leading | trailing,
    vertical = top | bottom,
    all = top | leading | bottom | trailing,
};

constexpr Edge operator|(Edge a, Edge b) {
    return static_cast<Edge>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool contains(Edge set, Edge edge) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(edge)) ==
           static_cast<std::uint8_t>(edge);
}

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    static constexpr EdgeInsets on(Edge edges, double length) {
        return EdgeInsets{
            contains(edges, Edge::top) ? length : 0, contains(edges, Edge::leading) ? length : 0,
            contains(edges, Edge::bottom) ? length : 0, contains(edges, Edge::trailing) ? length : 0};
    }
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

}  // namespace ui
