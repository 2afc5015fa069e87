#include "UI/Views/Image.h"

#include "UI/Engine/Element.h"
#include "UI/Engine/EmptyElement.h"
#include "UI/Engine/ViewNode.h"
#include "UI/Views/SymbolArtwork.h"

namespace ui {
namespace detail {
namespace {

// A symbol sized like a glyph of the font in force and drawn in the foreground style. It has a
// fixed size: proposals do not stretch it.
class SymbolElement final : public Element {
  public:
    SymbolElement(std::string name, SymbolArtwork artwork, const EnvironmentValues& environment)
        : name_(std::move(name)),
          artwork_(artwork),
          font_(environment.font().value_or(Font::body()).resolve()),
          scheme_(environment.colorScheme()),
          foreground_(environment.foregroundStyle()) {}

    void draw(DrawContext& context) const override {
        const Path path = symbolPath(name_, frame_);
        if (!path.empty()) context.add(FillCommand{path, foreground_.resolve(frame_, scheme_)});
    }
    std::optional<double> baseline(bool, Size size, LayoutContext&) override {
        return size.height * (1 - artwork_.descent);
    }
    [[nodiscard]] std::string type() const override { return "Image"; }
    [[nodiscard]] bool isDecoration() const override { return true; }

  protected:
    Size computeSize(const ProposedSize&, LayoutContext& context) override {
        const double height = context.measurer().metrics(font_).capHeight * artwork_.heightPerCap;
        return Size{height * artwork_.aspectRatio, height};
    }
    void placeChildren(LayoutContext&) override {}

  private:
    std::string name_;
    SymbolArtwork artwork_;
    ResolvedFont font_;
    ColorScheme scheme_;
    ShapeStyle foreground_;
};

class SymbolNode final : public ViewNode {
  public:
    explicit SymbolNode(std::string name) : name_(std::move(name)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState, LayoutContext&) const override {
        const std::optional<SymbolArtwork> artwork = symbolArtwork(name_);
        if (!artwork) return makeEmptyElement();
        return std::make_unique<SymbolElement>(name_, *artwork, environment);
    }

  private:
    std::string name_;
};

}  // namespace
}  // namespace detail

Image::Image(const SystemName& name) : AnyView(std::make_shared<const detail::SymbolNode>(name.name)) {}

}  // namespace ui
