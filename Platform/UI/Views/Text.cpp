#include "UI/Views/Text.h"

#include <cmath>
#include <deque>

#include "Foundation/LocalizedString.h"
#include "UI/Engine/Element.h"
#include "UI/Engine/ViewNode.h"
#include "UI/Text/TextLayout.h"
#include "UI/Text/UTF8Text.h"

namespace ui {

std::string LocalizedStringKey::resolved() const {
    if (arguments_.empty()) return foundation::localizedString(key_);
    return foundation::localizedFormat(key_, arguments_);
}

namespace detail {
namespace {

// Text laid out afresh for each proposal (kept, since stacks ask more than once); placed at the
// layout whose size it was given.
class TextElement final : public Element {
  public:
    TextElement(std::string text, const EnvironmentValues& environment)
        : text_(std::move(text)),
          scheme_(environment.colorScheme()),
          foreground_(environment.foregroundStyle()) {
        const Font font = environment.font().value_or(Font::body());
        font_ = font.resolve();
        font_.tabularDigits = font_.tabularDigits || environment.monospacedDigit();
        options_.lineLimit = environment.lineLimit();
        options_.minimumScaleFactor = environment.minimumScaleFactor();
        options_.alignment = environment.get<MultilineTextAlignmentKey>();
    }

    void draw(DrawContext& context) const override {
        if (!placed_) return;
        if (context.accessibility != nullptr) {
            // The whole string, as a reader says it even where the drawing cuts it short.
            context.accessibility->addText(*this, text_, transformedBounds(frame_, context.transform));
        }
        const Paint paint = foreground_.resolve(frame_, scheme_);
        const FontMetrics metrics = metrics_;
        for (const TextLine& line : placed_->lines) {
            for (std::size_t i = 0; i < line.runs.size(); ++i) {
                const TextRun& run = line.runs[i];
                if (run.text.empty()) continue;
                const double end = i + 1 < line.runs.size() ? line.runs[i + 1].x : line.width;
                const Point origin{frame_.x + line.x + run.x, frame_.y + line.baseline};
                context.add(TextCommand{
                    run.text, placed_->font, origin,
                    Rect{origin.x, origin.y - metrics.ascent, end - run.x, metrics.ascent + metrics.descent},
                    paint});
            }
        }
    }
    std::optional<double> baseline(bool last, Size size, LayoutContext& context) override {
        const TextLayout& layout = layoutFor(size, context);
        if (layout.lines.empty()) return std::nullopt;
        return last ? layout.lastBaseline : layout.firstBaseline;
    }
    [[nodiscard]] std::string type() const override { return "Text"; }
    void describe(LayoutNode& node) const override {
        LaidOutText text;
        text.text = text_;
        if (placed_) {
            for (const TextLine& line : placed_->lines) text.lines.push_back(line.text);
            text.fontSize = placed_->font.size;
            text.lineCount = static_cast<int>(placed_->lines.size());
            text.truncated = placed_->truncated;
        }
        node.text = std::move(text);
    }

  protected:
    Size computeSize(const ProposedSize& proposal, LayoutContext& context) override {
        return layoutAt(proposal, context).size;
    }
    void placeChildren(LayoutContext& context) override {
        const TextLayout& layout = layoutFor({frame_.width, frame_.height}, context);
        placed_ = layout;
        metrics_ = context.measurer().metrics(layout.font);
    }

  private:
    struct Cached {
        ProposedSize proposal;
        TextLayout layout;
    };

    // Most proposals give the same answer, so they are answered from fewer layouts:
    //  - one wider than the ideal (unwrapped) line gets the ideal layout when that fits;
    //  - one whose height holds the layout for its width alone gets that layout.
    const TextLayout& layoutAt(const ProposedSize& proposal, LayoutContext& context) {
        const std::optional<double> width =
            proposal.width && std::isfinite(*proposal.width) ? proposal.width : std::nullopt;
        const TextLayout& ideal = computed(ProposedSize{}, context);
        if (!width || (!ideal.truncated && *width >= ideal.size.width)) {
            if (fitsHeight(ideal, proposal.height)) return ideal;
        }
        const TextLayout& free = computed(ProposedSize{width, std::nullopt}, context);
        if (fitsHeight(free, proposal.height)) return free;
        return computed(ProposedSize{width, proposal.height}, context);
    }

    static bool fitsHeight(const TextLayout& layout, std::optional<double> height) {
        return !height || !std::isfinite(*height) || layout.size.height <= *height + 1e-9;
    }

    const TextLayout& computed(const ProposedSize& proposal, LayoutContext& context) {
        for (const Cached& cached : cache_) {
            if (cached.proposal == proposal) return cached.layout;
        }
        cache_.push_back(Cached{proposal, layoutText(text_, font_, proposal, options_, context.measurer())});
        return cache_.back().layout;
    }

    // The layout that answered with `size`, or the one for `size` as a proposal.
    const TextLayout& layoutFor(Size size, LayoutContext& context) {
        for (const Cached& cached : cache_) {
            if (std::abs(cached.layout.size.width - size.width) < 1e-9 &&
                std::abs(cached.layout.size.height - size.height) < 1e-9) {
                return cached.layout;
            }
        }
        return layoutAt(ProposedSize::of(size), context);
    }

    std::string text_;
    ResolvedFont font_;
    TextLayoutOptions options_;
    ColorScheme scheme_;
    ShapeStyle foreground_;
    std::deque<Cached> cache_;  // references into it stay valid as it grows
    std::optional<TextLayout> placed_;
    FontMetrics metrics_;
};

class TextNode final : public ViewNode {
  public:
    explicit TextNode(std::string text) : text_(std::move(text)) {}

    ElementPtr makeElement(const EnvironmentValues& environment, BuildState, LayoutContext&) const override {
        return std::make_unique<TextElement>(text_, environment);
    }

  private:
    std::string text_;
};

}  // namespace
}  // namespace detail

Text::Text(const LocalizedStringKey& key) : Text(Verbatim{key.resolved()}) {}

Text::Text(const Verbatim& text) : string_(detail::sanitizedUTF8(text.text)) {
    static_cast<AnyView&>(*this) = AnyView(std::make_shared<const detail::TextNode>(string_));
}

}  // namespace ui
