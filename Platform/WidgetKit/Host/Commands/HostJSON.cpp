/*
 * Writes the host's JSON output through a JSONWriter, calling it in document order: each key
 * directly before its value, and each begin matched by an end. Both timeline forms share
 * writeReloadPolicy, so the policy looks the same in either, and differ only in where the entries'
 * JSON comes from. Failure travels as an absent optional, except in jsonReloadPolicy, which
 * returns an empty string.
 */
#include "WidgetKit/Host/Commands/HostJSON.h"

#include "Foundation/ISO8601.h"
#include "Foundation/JSONEncoder.h"
#include "Foundation/JSONWriter.h"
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
    // The quotes are added by hand, as an ISO 8601 timestamp holds no character that JSON must
    // escape.
    return '"' + foundation::iso8601StringWithMilliseconds(date) + '"';
}

namespace {

// Writes one complete object at the writer's current position, so it can be the whole document or
// the value after a key.
void writeReloadPolicy(foundation::JSONWriter& writer, const TimelineReloadPolicy& policy) {
    writer.beginObject();
    switch (policy.kind()) {
        case TimelineReloadPolicy::Kind::after:
            writer.key("after");
            // Should an after policy carry no date, a default-constructed Date is written in its
            // place.
            writer.string(
                foundation::iso8601StringWithMilliseconds(policy.date().value_or(foundation::Date())));
            writer.endObject();
            return;
        case TimelineReloadPolicy::Kind::atEnd:
            writer.key("atEnd");
            writer.boolean(true);
            writer.endObject();
            return;
        case TimelineReloadPolicy::Kind::never:
            writer.key("never");
            writer.boolean(true);
            writer.endObject();
            return;
    }
    // Each known kind returns from the switch, so only a value outside the enumeration gets here.
    foundation::unreachable("a reload policy of no known kind");
}

}  // namespace

std::string jsonReloadPolicy(const TimelineReloadPolicy& policy) {
    foundation::JSONWriter writer;
    writeReloadPolicy(writer, policy);
    return std::move(writer).finish().value_or("");
}

std::optional<std::string> jsonTimeline(const HostedTimeline& timeline) {
    foundation::JSONWriter writer;
    writer.beginObject();
    writer.key("entries");
    writer.beginArray();
    for (const HostedEntry& entry : timeline.entries) {
        const std::optional<std::string> entryJSON = entry.json();
        // One entry that cannot be encoded gives up the whole timeline, so no shortened list is
        // returned.
        if (!entryJSON) return std::nullopt;
        // The entry is JSON already; string() would quote it a second time.
        writer.rawValue(*entryJSON);
    }
    writer.endArray();
    writer.key("policy");
    writeReloadPolicy(writer, timeline.policy);
    writer.endObject();
    return std::move(writer).finish();
}

std::optional<std::string> jsonTimeline(const std::vector<ReplyEntry>& entries,
                                        const TimelineReloadPolicy& policy) {
    foundation::JSONWriter writer;
    writer.beginObject();
    writer.key("entries");
    writer.beginArray();
    for (const ReplyEntry& entry : entries) writer.rawValue(entry.json);
    writer.endArray();
    writer.key("policy");
    writeReloadPolicy(writer, policy);
    writer.endObject();
    return std::move(writer).finish();
}

std::optional<std::string> jsonDescription(const HostedWidget& widget,
                                           std::optional<std::string_view> sandbox) {
    foundation::JSONWriter writer;
    writer.beginObject();
    writer.key("kind");
    writer.string(widget.kind());
    writer.key("displayName");
    writer.string(localized(widget.displayNameKey()));
    writer.key("description");
    writer.string(localized(widget.descriptionKey()));
    writer.key("supportedFamilies");
    writer.beginArray();
    for (const WidgetFamily family : widget.supportedFamilies()) writer.string(name(family));
    writer.endArray();
    // Without a sandbox value the key is left out altogether, not written as null.
    if (sandbox) {
        writer.key("sandbox");
        writer.string(*sandbox);
    }
    writer.endObject();
    return std::move(writer).finish();
}

}  // namespace widgetkit
