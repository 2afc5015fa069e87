#pragma once

// The declarative view toolkit in one include. Names follow the platform's, with these C++
// spellings:
//   - Swift argument labels are positional: `VStack(HorizontalAlignment::leading, 0, {...})`,
//     `HStack(VerticalAlignment::firstTextBaseline, std::nullopt, {...})` (nullopt: the default
//     spacing, 8 pt), `frame(64, 64)`, `frame(std::nullopt, 6)`, `padding(Edge::horizontal, 10)`,
//     `trim(0, 0.5)`, `Link(URL("..."), label)`, `preference<Key>(value)`.
//   - Flexible frames take FrameOptions: `frame(FrameOptions{.maxWidth = infinity, .alignment = ...})`.
//   - `Text("literal")` and `Text(LocalizedStringKey("%@ free", {size}))` are localisable;
//     `Text(verbatim("..."))` and `Text(std::string)` are shown as they are.
//   - `Image(systemName("sparkles"))`.
//   - User views are types with `AnyView body() const` (or `body(const EnvironmentValues&)`);
//     they convert to AnyView implicitly. Call modifiers on them through `AnyView(view)` or derive
//     them from `ui::View<Self>` (see UI/View.h).
//   - Colours and gradients are views only when asked: `AnyView(Color::red())`, or a shape's fill.
//   - `environment(ColorScheme::dark)` (or `colorScheme(...)`) sets the colour scheme;
//     `environment<Key>(value)` sets any key (UI/Environment.h).
//   - Layout: `ui::layout(view, size, environment, measurer)` in UI/Layout.h; without a measurer
//     it uses this thread's PangoTextMeasurer (UI/DrawingBackEnd.h), which remembers what it measured.
//   - Where the design leaves it open: the default spacing between stack neighbours is 8 pt, the
//     default padding 16 pt, text-style sizes are those of the widget platforms (UI/Font.h), and
//     of several widget URLs or container backgrounds the innermost (then the last) wins.

#include "UI/Alignment.h"
#include "UI/Angle.h"
#include "UI/Color.h"
#include "UI/Edge.h"
#include "UI/Environment.h"
#include "UI/Font.h"
#include "UI/Gradient.h"
#include "UI/Layout.h"
#include "UI/ProposedSize.h"
#include "UI/ShapeStyle.h"
#include "UI/Shapes.h"
#include "UI/Stacks.h"
#include "UI/URL.h"
#include "UI/UnitPoint.h"
#include "UI/View.h"
#include "UI/Views/GeometryReader.h"
#include "UI/Views/Image.h"
#include "UI/Views/Link.h"
#include "UI/Views/Text.h"
