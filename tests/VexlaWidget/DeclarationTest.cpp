// The widget as the host sees it: the bundle, the one widget's configuration and the content closure.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/LocalizedString.h"
#include "VexlaWidget/VexlaWidget.h"
#include "WidgetKit/BundleInfo.h"
#include "WidgetKit/Host/Commands/HostJSON.h"
#include "WidgetKit/WidgetEnvironment.h"

namespace vexla {
namespace {

using widgetkit::WidgetFamily;

// Checks the widget's declaration in process, without starting the program: its constants, the
// configuration that body() builds from them, the views its content closure makes, and the bundle
// that hosts it. The same strings are followed through each layer, from the constants to the
// configuration, the hosted widget and finally its JSON, so a change to one of them has to be made
// in every test that spells it out.
TEST(HealthWidget, Constants) {
    EXPECT_EQ(HealthWidget::kind, "VexlaHealth");
    EXPECT_EQ(HealthWidget::kind.size(), 11U);
    EXPECT_EQ(HealthWidget::displayName, "Mac Health");
    EXPECT_EQ(HealthWidget::description, "Your Mac's health score, free space and the junk Vexla can clean.");
    EXPECT_EQ(Provider::reloadInterval, 1800.0);
}

TEST(HealthWidget, ConfigurationIsBuiltFromTheConstantsOnEveryCall) {
    // The second round would show a configuration that an earlier call had used up or altered.
    for (int call = 0; call < 2; ++call) {
        const HealthWidget::Configuration configuration = HealthWidget().body();
        EXPECT_EQ(configuration.kind(), "VexlaHealth");
        EXPECT_EQ(configuration.configurationDisplayName(), "Mac Health");
        EXPECT_EQ(configuration.description(), HealthWidget::description);
        EXPECT_EQ(configuration.supportedFamilies(),
                  (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium}));
    }
}

TEST(HealthWidget, ContentGivesAnEntryViewOfACopyWhoseFamilyComesFromTheEnvironment) {
    const HealthWidget::Configuration configuration = HealthWidget().body();
    const Entry entry{foundation::Date::fromSecondsAndNanoseconds(100, 5), WidgetSnapshot::placeholder()};
    const EntryView small = configuration.content()(entry);
    const EntryView medium = configuration.content()(entry);
    // The views are made from the same entry and differ in nothing the closure was given; the
    // family is settled only when an environment is passed to family() below.
    EXPECT_EQ(small.entry, entry);
    EXPECT_EQ(medium.entry.snapshot, small.entry.snapshot);

    const ui::EnvironmentValues base;
    EXPECT_EQ(small.family(widgetkit::withWidgetFamily(base, WidgetFamily::systemSmall)),
              WidgetFamily::systemSmall);
    EXPECT_EQ(medium.family(widgetkit::withWidgetFamily(base, WidgetFamily::systemMedium)),
              WidgetFamily::systemMedium);

    // An entry without a snapshot must reach the view still empty, not filled with the
    // placeholder's figures.
    const Entry empty{foundation::Date(), std::nullopt};
    EXPECT_EQ(configuration.content()(empty).entry.snapshot, std::nullopt);
}

TEST(VexlaWidgets, TheBundleDeclaresOnlyTheHealthWidget) {
    const widgetkit::WidgetBundleContent content = VexlaWidgets().body();
    // Has to stop the test on failure, as front() of an empty vector is undefined.
    ASSERT_EQ(content.widgets.size(), 1U);
    const widgetkit::HostedWidget& widget = content.widgets.front();
    EXPECT_EQ(widget.kind(), "VexlaHealth");
    // Its links open the application, and nothing else: the bundle's information list says so.
    EXPECT_EQ(widgetkit::bundleURLSchemes(), std::vector<std::string>{"vexlamac"});
    // These are the untranslated keys, whatever the language; the JSON below carries the
    // translated text, so its expected value is built with localizedString too.
    EXPECT_EQ(widget.displayNameKey(), "Mac Health");
    EXPECT_EQ(widget.descriptionKey(), HealthWidget::description);
    // Without a translation the key is the text shown.
    EXPECT_EQ(widgetkit::jsonDescription(widget),
              "{\"kind\":\"VexlaHealth\",\"displayName\":\"" + foundation::localizedString("Mac Health") +
                  "\",\"description\":\"" +
                  foundation::localizedString(std::string(HealthWidget::description)) +
                  "\",\"supportedFamilies\":[\"systemSmall\",\"systemMedium\"]}");
}

}  // namespace
}  // namespace vexla
