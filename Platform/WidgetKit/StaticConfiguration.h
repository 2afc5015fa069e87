#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "WidgetKit/TimelineProvider.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {

// A widget the user cannot configure: its kind, the provider of its entries and the content
// closure that makes a view of each entry, plus what the widget gallery shows. Modifiers return a
// new configuration and leave this one as it is.
template <TimelineProvider Provider, std::copy_constructible Content>
requires std::invocable<const Content&, const typename Provider::Entry&>
class StaticConfiguration {
  public:
    using Entry = typename Provider::Entry;
    using ContentView = std::invoke_result_t<const Content&, const Entry&>;

    StaticConfiguration(std::string kind, Provider provider, Content content)
        : kind_(std::move(kind)), provider_(std::move(provider)), content_(std::move(content)) {}

    // Display name and description are localisable keys; the host looks them up when it shows them.
    [[nodiscard]] StaticConfiguration configurationDisplayName(const std::string& key) const {
        StaticConfiguration copy = *this;
        copy.displayName_ = key;
        return copy;
    }
    [[nodiscard]] StaticConfiguration description(const std::string& key) const {
        StaticConfiguration copy = *this;
        copy.description_ = key;
        return copy;
    }
    [[nodiscard]] StaticConfiguration supportedFamilies(const std::vector<WidgetFamily>& families) const {
        StaticConfiguration copy = *this;
        copy.supportedFamilies_ = families;
        return copy;
    }

    [[nodiscard]] const std::string& kind() const { return kind_; }
    [[nodiscard]] const Provider& provider() const { return provider_; }
    [[nodiscard]] const Content& content() const { return content_; }
    [[nodiscard]] const std::string& configurationDisplayName() const { return displayName_; }
    [[nodiscard]] const std::string& description() const { return description_; }
    [[nodiscard]] const std::vector<WidgetFamily>& supportedFamilies() const { return supportedFamilies_; }

  private:
    std::string kind_;
    Provider provider_;
    Content content_;
    std::string displayName_;
    std::string description_;
    // Unless told otherwise a widget is offered in every desktop size.
    std::vector<WidgetFamily> supportedFamilies_{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                                 WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge};
};

// Anything a widget's `body()` may return.
template <class C>
concept WidgetConfiguration = requires(const C& configuration) {
    typename C::Entry;
    typename C::ContentView;
    { configuration.kind() } -> std::convertible_to<std::string>;
    { configuration.configurationDisplayName() } -> std::convertible_to<std::string>;
    { configuration.description() } -> std::convertible_to<std::string>;
    { configuration.supportedFamilies() } -> std::convertible_to<std::vector<WidgetFamily>>;
    {configuration.provider()};
    {configuration.content()(std::declval<const typename C::Entry&>())};
};

// A widget: a value whose `body()` builds its configuration, asked afresh whenever the host needs it.
template <class W>
concept Widget = std::copy_constructible<W> && requires(const W& widget) {
    { widget.body() } -> WidgetConfiguration;
};

}  // namespace widgetkit
