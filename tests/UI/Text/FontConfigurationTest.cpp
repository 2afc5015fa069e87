// The application's own font configuration against the system's: text in every font the widget
// asks for is set in the same faces, fallbacks included, and the configuration reads no rule files.

#include <gtest/gtest.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UI/Font.h"
#include "UI/Text/FontConfiguration.h"
#include "UI/Text/PangoSupport.h"

namespace ui::pango {
namespace {

// A font map of its own on `config` (which it keeps a reference to).
class FontMapOn {
  public:
    explicit FontMapOn(FcConfig* config) : map_(pango_cairo_font_map_new()) {
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map_.get()), config);
        FcConfigDestroy(config);
        context_ = createContext(map_.get());
    }

    // The face file and index of every run `text` is set in.
    [[nodiscard]] std::string facesOf(const ResolvedFont& font, std::string_view text) const {
        const LayoutPtr layout = createLayout(context_.get(), font, text);
        std::string faces;
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout.get(), 0);
        for (GSList* item = line != nullptr ? line->runs : nullptr; item != nullptr; item = item->next) {
            auto* run = static_cast<PangoLayoutRun*>(item->data);
            FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(run->item->analysis.font));
            FcChar8* file = nullptr;
            int index = 0;
            FcPatternGetString(pattern, FC_FILE, 0, &file);
            FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
            faces += std::string(reinterpret_cast<const char*>(file)) + "#" + std::to_string(index) + " ";
        }
        return faces;
    }

  private:
    std::unique_ptr<PangoFontMap, GObjectUnref> map_;
    ContextPtr context_;
};

TEST(FontConfiguration, SetsEveryFontOfTheWidgetInTheFacesTheSystemConfigurationChooses) {
    FcConfig* own = newApplicationFontConfiguration();
    ASSERT_NE(own, nullptr);
    const FontMapOn application(own);
    const FontMapOn system(FcInitLoadConfigAndFonts());

    const ResolvedFont fonts[] = {
        Font::caption2().weight(Font::Weight::semibold).resolve(),
        Font::caption().resolve(),
        Font::caption().weight(Font::Weight::medium).resolve(),
        Font::caption().weight(Font::Weight::semibold).resolve(),
        Font::callout().weight(Font::Weight::medium).resolve(),
        Font::system(17, Font::Weight::bold, Font::Design::rounded).resolve(),
        Font::system(29.7, Font::Weight::bold, Font::Design::rounded).monospacedDigit().resolve(),
        // A family that is not installed falls back as the system would have it.
        ResolvedFont{"No Such Family, DejaVu Sans", 400, 12, false},
    };
    // Letters, digits and an ellipsis; letters of other scripts; signs only the fallbacks have.
    const std::string_view texts[] = {"Excellent 92 · 128 GB free…", "Ωμέγα Жизнь", "→ ✓ ∑ ♥"};
    for (const ResolvedFont& font : fonts) {
        for (const std::string_view text : texts) {
            const std::string faces = application.facesOf(font, text);
            EXPECT_FALSE(faces.empty());
            EXPECT_EQ(faces, system.facesOf(font, text)) << font.family << " " << font.weight << ": " << text;
        }
    }
}

// The families of `request` once the configuration has substituted its rules.
std::vector<std::string> familiesAsked(FcConfig* config, const char* request) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    std::vector<std::string> families;
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        families.emplace_back(reinterpret_cast<const char*>(family));
    }
    FcPatternDestroy(pattern);
    return families;
}

// Pango asks for a face's family alone when it works out the face's metrics: the configuration
// makes that the request the design's list made, so Pango finds its fonts already sorted. A list
// keeps its own families, and a family of no design stays alone.
TEST(FontConfiguration, GivesADesignsFirstFamilyAloneTheDesignsFallbacks) {
    FcConfig* config = newApplicationFontConfiguration();
    ASSERT_NE(config, nullptr);
    using Families = std::vector<std::string>;
    // Pango splits a description's list at the commas and asks for each piece as it stands.
    const FontDescriptionPtr rounded =
        describe(Font::system(17, Font::Weight::bold, Font::Design::rounded).resolve());
    EXPECT_STREQ(pango_font_description_get_family(rounded.get()), "Quicksand,Inter,DejaVu Sans");
    EXPECT_EQ(familiesAsked(config, "Quicksand"), (Families{"Quicksand", "Inter", "DejaVu Sans"}));
    EXPECT_EQ(familiesAsked(config, "Inter"), (Families{"Inter", "DejaVu Sans"}));
    EXPECT_EQ(familiesAsked(config, "Quicksand,Inter,DejaVu Sans"),
              (Families{"Quicksand", "Inter", "DejaVu Sans"}));
    EXPECT_EQ(familiesAsked(config, "Inter,Quicksand"), (Families{"Inter", "Quicksand"}));
    EXPECT_EQ(familiesAsked(config, "DejaVu Serif"), (Families{"DejaVu Serif"}));
    FcConfigDestroy(config);
}

TEST(FontConfiguration, HoldsTheStandardFontFoldersAndNoRuleFiles) {
    FcConfig* config = newApplicationFontConfiguration();
    ASSERT_NE(config, nullptr);
    bool systemFonts = false;
    FcStrList* folders = FcConfigGetFontDirs(config);
    while (FcChar8* folder = FcStrListNext(folders)) {
        systemFonts =
            systemFonts || std::string_view(reinterpret_cast<const char*>(folder)) == "/usr/share/fonts";
    }
    FcStrListDone(folders);
    EXPECT_TRUE(systemFonts);
    FcStrList* files = FcConfigGetConfigFiles(config);
    EXPECT_EQ(FcStrListNext(files), nullptr);  // parsed from memory: no rule file read
    FcStrListDone(files);
    FcConfigDestroy(config);
}

}  // namespace
}  // namespace ui::pango
