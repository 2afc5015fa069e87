#include "WidgetKit/Host/HostJSON.h"

#include "Foundation/ISO8601.h"
#include "Foundation/JSONEncoder.h"
#include "Foundation/LocalizedString.h"
#include "Foundation/Unreachable.h"

namespace widgetkit {

namespace {

// An empty key is no text to look up (gettext would answer with its catalogue header).
std::string localized(const std::string& key) {
    return key.empty() ? key : foundation::localizedString(key);
}

}  // namespace

std::optional<std::string> jsonString(std::string_view text) {
    return foundation::JSONEncoder().encode(text);
}

std::string jsonDate(const foundation::Date& date) {
    return '"' + foundation::iso8601StringWithMilliseconds(date) + '"';
}

std::string jsonReloadPolicy(const TimelineReloadPolicy& policy) {
    switch (policy.kind()) {
        case TimelineReloadPolicy::Kind::after:
            return "{\"after\":" + jsonDate(policy.date().value_or(foundation::Date())) + '}';
        case TimelineReloadPolicy::Kind::atEnd:
            return "{\"atEnd\":true}";
        case TimelineReloadPolicy::Kind::never:
            return "{\"never\":true}";
    }
    foundation::unreachable("a reload policy of no known kind");
}

std::optional<std::string> jsonTimeline(const HostedTimeline& timeline) {
    std::string json = "{\"entries\":[";
    bool first = true;
    for (const HostedEntry& entry : timeline.entries) {
        const std::optional<std::string> entryJSON = entry.json();
        if (!entryJSON) {
            return std::nullopt;
        }
        if (!first) {
            json += ',';
        }
        first = false;
        json += *entryJSON;
    }
    json += "],\"policy\":" + jsonReloadPolicy(timeline.policy) + '}';
    return json;
}

std::optional<std::string> jsonDescription(const HostedWidget& widget) {
    const std::optional<std::string> kind = jsonString(widget.kind());
    const std::optional<std::string> displayName = jsonString(localized(widget.displayNameKey()));
    const std::optional<std::string> description = jsonString(localized(widget.descriptionKey()));
    if (!kind || !displayName || !description) {
        return std::nullopt;
    }
    std::string families = "[";
    for (const WidgetFamily family : widget.supportedFamilies()) {
        if (families.size() > 1) {
            families += ',';
        }
        families += '"' + std::string(name(family)) + '"';
    }
    families += ']';
    return "{\"kind\":" + *kind + ",\"displayName\":" + *displayName + ",\"description\":" + *description +
           ",\"supportedFamilies\":" + families + '}';
}

}  // namespace widgetkit
