// Gradients: colours alone spaced evenly, explicit stops made safe and put in order.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UI/Gradient.h"

namespace ui {
namespace {

// Builds gradients from bare colours and from explicit stops, then compares what stops() returns.
// The helper drops the colours, so the spacing test can compare plain numbers.
std::vector<double> locations(const Gradient& gradient) {
    std::vector<double> result;
    for (const Gradient::Stop& stop : gradient.stops()) result.push_back(stop.location);
    return result;
}

TEST(GradientTest, ColoursAloneAreSpacedEvenlyFromZeroToOne) {
    EXPECT_EQ(locations(Gradient({Color::red(), Color::pink(), Color::clear()})),
              (std::vector<double>{0, 0.5, 1}));
    // A lone colour sits at 0; dividing the range by the count less one would divide by zero here.
    EXPECT_EQ(locations(Gradient({Color::red()})), std::vector<double>{0});
    EXPECT_TRUE(Gradient(std::vector<Color>{}).stops().empty());
}

TEST(GradientTest, StopsAreClampedAndOrderedKeepingTiesInTheirOrder) {
    const Gradient gradient = Gradient::withStops({{Color::red(), 0.7},
                                                   {Color::green(), 2},
                                                   {Color::cyan(), 0.7},
                                                   {Color::pink(), std::nan("")},
                                                   {Color::mint(), -1}});
    // Locations are clamped, 2 to 1 and -1 to 0, and NaN counts as 0. Pink then precedes mint, and
    // red precedes cyan, because equal locations keep the order they were given in.
    const std::vector<Gradient::Stop> expected = {{Color::pink(), 0},
                                                  {Color::mint(), 0},
                                                  {Color::red(), 0.7},
                                                  {Color::cyan(), 0.7},
                                                  {Color::green(), 1}};
    EXPECT_EQ(gradient.stops(), expected);
}

}  // namespace
}  // namespace ui
