#pragma once

#include <string>

#include "UI/View.h"

namespace ui {

struct SystemName {
    std::string name;
};
inline SystemName systemName(std::string name) {
    return SystemName{std::move(name)};
}

// A symbol from our own vector artwork, sized and tinted like a glyph of the font in force: its
// height is about the font's cap height, its baseline on the text baseline, its paint the
// foreground style. Known symbols: "sparkles". An unknown name draws nothing and takes no space.
class Image : public AnyView {
  public:
    explicit Image(const SystemName& name);
};

}  // namespace ui
