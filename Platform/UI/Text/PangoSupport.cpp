#include "UI/Text/PangoSupport.h"

#include <glib-object.h>

#include <string>

#include "UI/Text/FontConfiguration.h"

namespace ui::pango {
namespace {

cairo_font_options_t* unhintedOptions() {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    return options;
}

// "A, B" as "A,B": Pango keeps the blank in the family it asks fontconfig for, and the same
// request made without it (as Pango makes it for a face's metrics) would not be the same request.
// fontconfig matches families regardless of blanks.
std::string familyWithoutBlanks(std::string_view list) {
    std::string result;
    for (const std::string_view name : familyNames(list)) {
        if (!result.empty()) result += ',';
        result += name;
    }
    return result;
}

}  // namespace

void GObjectUnref::operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
}

void FontDescriptionFree::operator()(PangoFontDescription* description) const {
    if (description != nullptr) pango_font_description_free(description);
}

ContextPtr createContext() {
    useApplicationFontConfiguration();
    // A map of this thread's own rather than Pango's default one for the thread, which a toolkit
    // drawing on the same thread would share. Its resolution is that of the contexts Pango makes
    // of it to work out a face's metrics: at the text's own, their font requests are the text's,
    // and find its fonts already sorted.
    thread_local const std::unique_ptr<PangoFontMap, GObjectUnref> map = [] {
        std::unique_ptr<PangoFontMap, GObjectUnref> made(pango_cairo_font_map_new());
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(made.get()), 72.0);
        return made;
    }();
    return createContext(map.get());
}

ContextPtr createContext(PangoFontMap* map) {
    ContextPtr context(pango_font_map_create_context(map));
    pango_cairo_context_set_resolution(context.get(), 72.0);
    cairo_font_options_t* options = unhintedOptions();
    pango_cairo_context_set_font_options(context.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    return context;
}

PangoContext* threadContext() {
    thread_local const ContextPtr context = createContext();
    return context.get();
}

FontDescriptionPtr describe(const ResolvedFont& font) {
    FontDescriptionPtr description(pango_font_description_new());
    pango_font_description_set_family(description.get(), familyWithoutBlanks(font.family).c_str());
    pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(font.weight));
    pango_font_description_set_absolute_size(description.get(), font.size * PANGO_SCALE);
    return description;
}

PangoFont* firstFont(PangoLayout* layout) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (line == nullptr || line->runs == nullptr) return nullptr;
    const auto* run = static_cast<const PangoLayoutRun*>(line->runs->data);
    return run->item->analysis.font;
}

LayoutPtr createLayout(PangoContext* context, const ResolvedFont& font, std::string_view text) {
    LayoutPtr layout(pango_layout_new(context));
    const FontDescriptionPtr description = describe(font);
    pango_layout_set_font_description(layout.get(), description.get());
    if (font.tabularDigits) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum=1"));
        pango_layout_set_attributes(layout.get(), attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
}

}  // namespace ui::pango
