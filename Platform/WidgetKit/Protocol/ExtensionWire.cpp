#include "WidgetKit/Protocol/ExtensionWire.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include <simdjson.h>

#include "Foundation/JSONText.h"
#include "Foundation/JSONWriter.h"
#include "Foundation/TerminalText.h"
#include "Foundation/UTF8.h"
#include "Foundation/Unreachable.h"

namespace widgetkit {

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

constexpr std::array<std::pair<ExtensionRequest::Kind, std::string_view>, 6> kRequestKinds{{
    {ExtensionRequest::Kind::describe, "describe"},
    {ExtensionRequest::Kind::placeholder, "placeholder"},
    {ExtensionRequest::Kind::snapshot, "snapshot"},
    {ExtensionRequest::Kind::timeline, "timeline"},
    {ExtensionRequest::Kind::render, "render"},
    {ExtensionRequest::Kind::check, "check"},
}};
constexpr std::array<std::pair<EntrySource::Kind, std::string_view>, 7> kSourceKinds{{
    {EntrySource::Kind::placeholder, "placeholder"},
    {EntrySource::Kind::snapshot, "snapshot"},
    {EntrySource::Kind::timeline, "timeline"},
    {EntrySource::Kind::timelineEntry, "timelineEntry"},
    {EntrySource::Kind::record, "record"},
    {EntrySource::Kind::empty, "empty"},
    {EntrySource::Kind::storedRecord, "storedRecord"},
}};
constexpr std::array<std::pair<PictureFormat, std::string_view>, 5> kPictureFormats{{
    {PictureFormat::none, "none"},
    {PictureFormat::png, "png"},
    {PictureFormat::svg, "svg"},
    {PictureFormat::pdf, "pdf"},
    {PictureFormat::pixels, "pixels"},
}};
constexpr std::array<std::pair<ReplyErrorKind, std::string_view>, 3> kErrorKinds{{
    {ReplyErrorKind::widgetFailed, "widgetFailed"},
    {ReplyErrorKind::requestUnreadable, "requestUnreadable"},
    {ReplyErrorKind::sandboxRequired, "sandboxRequired"},
}};
constexpr std::array<std::pair<TimelineReloadPolicy::Kind, std::string_view>, 3> kPolicyKinds{{
    {TimelineReloadPolicy::Kind::atEnd, "atEnd"},
    {TimelineReloadPolicy::Kind::after, "after"},
    {TimelineReloadPolicy::Kind::never, "never"},
}};

template <class Value, std::size_t N>
std::string_view nameOf(const std::array<std::pair<Value, std::string_view>, N>& table, Value value) {
    for (const auto& [candidate, text] : table) {
        if (candidate == value) return text;
    }
    foundation::unreachable("a message value without a name");
}

template <class Value, std::size_t N>
std::optional<Value> valueNamed(const std::array<std::pair<Value, std::string_view>, N>& table,
                                std::string_view text) {
    for (const auto& [candidate, name] : table) {
        if (name == text) return candidate;
    }
    return std::nullopt;
}

void putLength(std::string& to, std::size_t length) {
    const auto value = static_cast<std::uint32_t>(length);
    for (unsigned shift = 0; shift < 32; shift += 8) {
        to.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

std::uint32_t getLength(std::string_view from) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(from[i])) << (8 * i);
    }
    return value;
}

std::string message(const std::string& json, std::string_view payload) {
    std::string bytes = messageHeader({json.size(), payload.size()});
    bytes += json;
    bytes.append(payload);
    return bytes;
}

void writeDate(foundation::JSONWriter& writer, const foundation::Date& date) {
    writer.beginArray();
    writer.integer(date.secondsSince1970());
    writer.integer(date.nanosecondsPart());
    writer.endArray();
}

void writeOptionalString(foundation::JSONWriter& writer, std::string_view key,
                         const std::optional<std::string>& text) {
    writer.key(key);
    if (text) {
        writer.string(*text);
    } else {
        writer.null();
    }
}

// Reading: every accessor answers absent for a missing member or one of another type, so that a
// reply is either wholly understood or refused.
struct Reader {
    std::optional<WireFault> fault;

    void refuse(std::string what) {
        if (!fault) fault = WireFault{std::move(what)};
    }

    std::optional<element> member(const object& from, std::string_view key) {
        element value;
        if (from[key].get(value) != simdjson::SUCCESS) {
            refuse("no \"" + std::string(key) + "\"");
            return std::nullopt;
        }
        return value;
    }
    std::optional<std::string> text(const element& value, std::string_view what, bool multiline = false) {
        std::string_view string;
        if (value.get(string) != simdjson::SUCCESS) {
            refuse(std::string(what) + " is not a string");
            return std::nullopt;
        }
        if (string.size() > kMaximumReplyText && !multiline) {
            refuse(std::string(what) + " is too long");
            return std::nullopt;
        }
        // Text shown to the user: no control characters that could rewrite the terminal.
        if (!multiline) {
            for (const char c : string) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    refuse(std::string(what) + " holds a control character");
                    return std::nullopt;
                }
            }
        }
        return std::string(string);
    }
    std::optional<std::string> textMember(const object& from, std::string_view key, bool multiline = false) {
        const auto value = member(from, key);
        return value ? text(*value, key, multiline) : std::nullopt;
    }
    std::optional<std::optional<std::string>> optionalText(const object& from, std::string_view key,
                                                           bool multiline = false) {
        const auto value = member(from, key);
        if (!value) return std::nullopt;
        if (value->is_null()) return std::optional<std::string>();
        auto string = text(*value, key, multiline);
        if (!string) return std::nullopt;
        return std::optional<std::string>(std::move(*string));
    }
    std::optional<std::int64_t> integer(const object& from, std::string_view key) {
        const auto value = member(from, key);
        std::int64_t number = 0;
        if (!value || value->get(number) != simdjson::SUCCESS) {
            refuse("\"" + std::string(key) + "\" is not an integer");
            return std::nullopt;
        }
        return number;
    }
    std::optional<double> real(const element& value, std::string_view key) {
        double number = 0;
        if (value.get(number) != simdjson::SUCCESS || !std::isfinite(number)) {
            refuse("\"" + std::string(key) + "\" is not a finite number");
            return std::nullopt;
        }
        return number;
    }
    std::optional<bool> boolean(const object& from, std::string_view key) {
        const auto value = member(from, key);
        bool flag = false;
        if (!value || value->get(flag) != simdjson::SUCCESS) {
            refuse("\"" + std::string(key) + "\" is not a boolean");
            return std::nullopt;
        }
        return flag;
    }
    std::optional<object> objectOf(const element& value, std::string_view what) {
        object result;
        if (value.get(result) != simdjson::SUCCESS) {
            refuse(std::string(what) + " is not an object");
            return std::nullopt;
        }
        return result;
    }
    std::optional<simdjson::dom::array> arrayOf(const element& value, std::string_view what,
                                                std::size_t most) {
        simdjson::dom::array result;
        if (value.get(result) != simdjson::SUCCESS) {
            refuse(std::string(what) + " is not an array");
            return std::nullopt;
        }
        if (result.size() > most) {
            refuse(std::string(what) + " has too many elements");
            return std::nullopt;
        }
        return result;
    }
    std::optional<foundation::Date> date(const element& value, std::string_view what) {
        const auto pair = arrayOf(value, what, 2);
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        if (!pair || pair->size() != 2 || pair->at(0).get(seconds) != simdjson::SUCCESS ||
            pair->at(1).get(nanoseconds) != simdjson::SUCCESS || nanoseconds < 0 ||
            nanoseconds > 999'999'999) {
            refuse(std::string(what) + " is not a date");
            return std::nullopt;
        }
        return foundation::Date::fromSecondsAndNanoseconds(seconds, static_cast<std::int32_t>(nanoseconds));
    }
};

// One JSON value, as the entry and the layout must be.
bool isOneJSONValue(std::string_view text) {
    return !foundation::json_text::firstFault(text).has_value();
}

std::optional<object> parsedRoot(simdjson::dom::parser& parser, std::string_view json, Reader& reader) {
    if (json.size() > kMaximumMessageJSON) {
        reader.refuse("the message is too large");
        return std::nullopt;
    }
    element root;
    if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS) {
        reader.refuse("the message is not JSON");
        return std::nullopt;
    }
    return reader.objectOf(root, "the message");
}

}  // namespace

std::string messageHeader(const MessageLengths& lengths) {
    std::string header;
    putLength(header, lengths.json);
    putLength(header, lengths.payload);
    return header;
}

std::optional<MessageLengths> readMessageHeader(std::string_view header) {
    if (header.size() != kMessageHeaderSize) return std::nullopt;
    const MessageLengths lengths{getLength(header.substr(0, 4)), getLength(header.substr(4, 4))};
    if (lengths.json == 0 || lengths.json > kMaximumMessageJSON || lengths.payload > kMaximumMessagePayload) {
        return std::nullopt;
    }
    return lengths;
}

std::string encodedRequest(const ExtensionRequest& request) {
    foundation::JSONWriter writer;
    writer.beginObject();
    writer.key("kind");
    writer.string(nameOf(kRequestKinds, request.kind));
    writer.key("widget");
    writer.string(request.widgetKind);
    writer.key("family");
    writer.string(name(request.family));
    writer.key("preview");
    writer.boolean(request.preview);
    writer.key("source");
    writer.beginObject();
    writer.key("kind");
    writer.string(nameOf(kSourceKinds, request.source.kind));
    writer.key("preview");
    writer.boolean(request.source.preview);
    writer.key("index");
    writer.integer(request.source.index);
    // A record file's bytes need not be UTF-8; they travel as the payload.
    writer.key("recordName");
    writer.string(request.source.recordName);
    writer.endObject();
    writer.key("drawing");
    if (request.drawing) {
        const DrawingRequest& drawing = *request.drawing;
        writer.beginObject();
        writer.key("format");
        writer.string(nameOf(kPictureFormats, drawing.format));
        writer.key("scale");
        writer.number(drawing.scale);
        writer.key("dark");
        writer.boolean(drawing.appearance.colorScheme == WidgetColorScheme::dark);
        writer.key("accented");
        writer.boolean(drawing.appearance.renderingMode == WidgetRenderingMode::accented);
        writer.key("layout");
        writer.boolean(drawing.layout);
        writer.endObject();
    } else {
        writer.null();
    }
    writer.endObject();
    return message(std::move(writer).finish().value_or("{}"), request.source.record);
}

std::string encodedReply(const ExtensionReply& reply) {
    foundation::JSONWriter writer;
    writer.beginObject();
    writeOptionalString(writer, "error", reply.error);
    writer.key("errorKind");
    writer.string(nameOf(kErrorKinds, reply.errorKind));
    writer.key("sandbox");
    writer.string(reply.sandbox);
    writer.key("entries");
    writer.beginArray();
    for (const ReplyEntry& entry : reply.entries) {
        writer.beginObject();
        writer.key("date");
        writeDate(writer, entry.date);
        writer.key("json");
        writer.string(entry.json);
        writer.key("record");
        if (entry.showsRecord) {
            writer.boolean(*entry.showsRecord);
        } else {
            writer.null();
        }
        writer.endObject();
    }
    writer.endArray();
    writer.key("policy");
    if (reply.policy) {
        writer.beginObject();
        writer.key("kind");
        writer.string(nameOf(kPolicyKinds, reply.policy->kind()));
        writer.key("date");
        if (const auto date = reply.policy->date()) {
            writeDate(writer, *date);
        } else {
            writer.null();
        }
        writer.endObject();
    } else {
        writer.null();
    }
    writer.key("pixels");
    if (reply.pixelWidth > 0) {
        writer.beginObject();
        writer.key("width");
        writer.integer(reply.pixelWidth);
        writer.key("height");
        writer.integer(reply.pixelHeight);
        writer.key("stride");
        writer.integer(reply.pixelStride);
        writer.endObject();
    } else {
        writer.null();
    }
    writeOptionalString(writer, "layout", reply.layout);
    writer.key("links");
    writer.beginArray();
    for (const ReplyLink& link : reply.links) {
        writer.beginObject();
        writer.key("rect");
        writer.beginArray();
        for (const double value : {link.rect.x, link.rect.y, link.rect.width, link.rect.height}) {
            writer.number(value);
        }
        writer.endArray();
        writer.key("url");
        writer.string(link.url);
        writer.endObject();
    }
    writer.endArray();
    writeOptionalString(writer, "widgetURL", reply.widgetURL);
    writer.key("check");
    if (reply.check) {
        writer.beginObject();
        writer.key("file");
        writer.string(reply.check->file);
        writeOptionalString(writer, "readFailure", reply.check->readFailure);
        writeOptionalString(writer, "fault", reply.check->fault);
        writeOptionalString(writer, "record", reply.check->record);
        writer.endObject();
    } else {
        writer.null();
    }
    writer.endObject();
    std::optional<std::string> json = std::move(writer).finish();
    if (!json) {
        // Text the writer refused (not UTF-8): say so rather than send half a reply.
        ExtensionReply failed;
        failed.error = "the widget's answer cannot be written";
        return encodedReply(failed);
    }
    return message(*json, reply.picture);
}

std::variant<ExtensionRequest, WireFault> decodedRequest(std::string_view json, std::string_view payload) {
    simdjson::dom::parser parser;
    Reader reader;
    const auto root = parsedRoot(parser, json, reader);
    if (!root) return *reader.fault;
    ExtensionRequest request;
    const auto kind = reader.textMember(*root, "kind");
    const auto widget = reader.textMember(*root, "widget");
    const auto family = reader.textMember(*root, "family");
    const auto preview = reader.boolean(*root, "preview");
    const auto sourceValue = reader.member(*root, "source");
    const auto source = sourceValue ? reader.objectOf(*sourceValue, "source") : std::nullopt;
    const auto drawing = reader.member(*root, "drawing");
    if (reader.fault) return *reader.fault;
    const auto requestKind = valueNamed(kRequestKinds, *kind);
    const auto requestFamily = widgetFamilyNamed(*family);
    if (!requestKind || !requestFamily) return WireFault{"an unknown request"};
    request.kind = *requestKind;
    request.widgetKind = *widget;
    request.family = *requestFamily;
    request.preview = *preview;

    const auto sourceKind = reader.textMember(*source, "kind");
    const auto sourcePreview = reader.boolean(*source, "preview");
    const auto index = reader.integer(*source, "index");
    const auto recordName = reader.textMember(*source, "recordName");
    if (reader.fault) return *reader.fault;
    const auto knownSource = valueNamed(kSourceKinds, *sourceKind);
    if (!knownSource || *index < 0) return WireFault{"an unknown entry source"};
    request.source = EntrySource{*knownSource, *sourcePreview, static_cast<std::size_t>(*index),
                                 std::string(payload), *recordName};

    if (!drawing->is_null()) {
        const auto fields = reader.objectOf(*drawing, "drawing");
        if (!fields) return *reader.fault;
        const auto format = reader.textMember(*fields, "format");
        const auto scaleValue = reader.member(*fields, "scale");
        // A missing scale is a fault already; 0 is refused below.
        const double scale = scaleValue ? reader.real(*scaleValue, "scale").value_or(0) : 0;
        const auto dark = reader.boolean(*fields, "dark");
        const auto accented = reader.boolean(*fields, "accented");
        const auto layout = reader.boolean(*fields, "layout");
        if (reader.fault) return *reader.fault;
        const auto knownFormat = valueNamed(kPictureFormats, *format);
        if (!knownFormat || !(scale > 0 && scale <= 8)) return WireFault{"an unknown drawing"};
        request.drawing = DrawingRequest{
            *knownFormat, scale,
            WidgetAppearance{*dark ? WidgetColorScheme::dark : WidgetColorScheme::light,
                             *accented ? WidgetRenderingMode::accented : WidgetRenderingMode::fullColor},
            *layout};
    }
    return request;
}

std::variant<ExtensionReply, WireFault> decodedReply(std::string_view json, std::string_view payload) {
    simdjson::dom::parser parser;
    Reader reader;
    const auto root = parsedRoot(parser, json, reader);
    if (!root) return *reader.fault;
    ExtensionReply reply;
    auto error = reader.optionalText(*root, "error");
    auto sandbox = reader.textMember(*root, "sandbox");
    const auto entries = reader.member(*root, "entries");
    const auto policy = reader.member(*root, "policy");
    const auto pixels = reader.member(*root, "pixels");
    auto layout = reader.optionalText(*root, "layout", true);
    const auto links = reader.member(*root, "links");
    auto widgetURL = reader.optionalText(*root, "widgetURL");
    if (reader.fault) return *reader.fault;
    reply.error = std::move(*error);
    // A reply without the member is the widget's failure, if any.
    element errorKind;
    if ((*root)["errorKind"].get(errorKind) == simdjson::SUCCESS) {
        const auto kindName = reader.text(errorKind, "the error's kind");
        if (!kindName) return *reader.fault;
        const auto known = valueNamed(kErrorKinds, *kindName);
        if (!known) return WireFault{"an unknown kind of error"};
        reply.errorKind = *known;
    }
    reply.sandbox = foundation::terminalSafeText(*sandbox, kMaximumReplyText);
    reply.widgetURL = std::move(*widgetURL);
    if (*layout && !isOneJSONValue(**layout)) return WireFault{"the layout is not JSON"};
    reply.layout = std::move(*layout);

    const auto entryList = reader.arrayOf(*entries, "entries", kMaximumReplyEntries);
    if (!entryList) return *reader.fault;
    for (const element value : *entryList) {
        const auto fields = reader.objectOf(value, "an entry");
        if (!fields) return *reader.fault;
        const auto dateValue = reader.member(*fields, "date");
        const auto date = dateValue ? reader.date(*dateValue, "an entry's date") : std::nullopt;
        auto entryJSON = reader.textMember(*fields, "json", true);
        const auto record = reader.member(*fields, "record");
        if (reader.fault) return *reader.fault;
        std::optional<bool> showsRecord;
        if (!record->is_null()) {
            bool flag = false;
            if (record->get(flag) != simdjson::SUCCESS) {
                return WireFault{"an entry's record flag is not a boolean"};
            }
            showsRecord = flag;
        }
        if (entryJSON->size() > kMaximumMessageJSON || !isOneJSONValue(*entryJSON)) {
            return WireFault{"an entry is not JSON"};
        }
        reply.entries.push_back(ReplyEntry{*date, std::move(*entryJSON), showsRecord});
    }

    if (!policy->is_null()) {
        const auto fields = reader.objectOf(*policy, "the policy");
        if (!fields) return *reader.fault;
        const auto kind = reader.textMember(*fields, "kind");
        const auto dateValue = reader.member(*fields, "date");
        if (reader.fault) return *reader.fault;
        const auto known = valueNamed(kPolicyKinds, *kind);
        if (!known) return WireFault{"an unknown reload policy"};
        if (*known == TimelineReloadPolicy::Kind::after) {
            const auto date = reader.date(*dateValue, "the reload date");
            if (!date) return *reader.fault;
            reply.policy = TimelineReloadPolicy::after(*date);
        } else {
            reply.policy = *known == TimelineReloadPolicy::Kind::atEnd ? TimelineReloadPolicy::atEnd()
                                                                       : TimelineReloadPolicy::never();
        }
    }

    if (!pixels->is_null()) {
        const auto fields = reader.objectOf(*pixels, "pixels");
        if (!fields) return *reader.fault;
        const auto width = reader.integer(*fields, "width");
        const auto height = reader.integer(*fields, "height");
        const auto stride = reader.integer(*fields, "stride");
        if (reader.fault) return *reader.fault;
        if (*width <= 0 || *height <= 0 || *width > kMaximumPixelSide || *height > kMaximumPixelSide ||
            *stride < *width * 4 || *stride > *width * 4 + 64) {
            return WireFault{"the picture's size is not one"};
        }
        // Lying sizes: the payload must be exactly the rows it claims.
        if (static_cast<std::size_t>(*stride) * static_cast<std::size_t>(*height) != payload.size()) {
            return WireFault{"the picture is not as large as it says"};
        }
        reply.pixelWidth = static_cast<int>(*width);
        reply.pixelHeight = static_cast<int>(*height);
        reply.pixelStride = static_cast<int>(*stride);
    }

    const auto linkList = reader.arrayOf(*links, "links", kMaximumReplyLinks);
    if (!linkList) return *reader.fault;
    for (const element value : *linkList) {
        const auto fields = reader.objectOf(value, "a link");
        if (!fields) return *reader.fault;
        const auto rectValue = reader.member(*fields, "rect");
        auto url = reader.textMember(*fields, "url");
        if (reader.fault) return *reader.fault;
        const auto rect = reader.arrayOf(*rectValue, "a link's rectangle", 4);
        if (!rect || rect->size() != 4) return WireFault{"a link's rectangle is not four numbers"};
        std::array<double, 4> numbers{};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto number = reader.real(rect->at(i), "a link's rectangle");
            if (!number) return *reader.fault;
            numbers[i] = *number;
        }
        reply.links.push_back(
            ReplyLink{ReplyRect{numbers[0], numbers[1], numbers[2], numbers[3]}, std::move(*url)});
    }
    // Only a check's reply holds one; a reply without the member has none.
    element checkValue;
    if ((*root)["check"].get(checkValue) == simdjson::SUCCESS && !checkValue.is_null()) {
        const auto fields = reader.objectOf(checkValue, "the check");
        if (!fields) return *reader.fault;
        auto file = reader.textMember(*fields, "file");
        auto readFailure = reader.optionalText(*fields, "readFailure");
        auto fault = reader.optionalText(*fields, "fault");
        auto record = reader.optionalText(*fields, "record");
        if (reader.fault) return *reader.fault;
        if (*record && (!(*record)->starts_with('{') || !isOneJSONValue(**record))) {
            return WireFault{"the checked record is not a JSON object"};
        }
        // Exactly one verdict: unreadable, not a record, or the record.
        if (static_cast<int>(readFailure->has_value()) + static_cast<int>(fault->has_value()) +
                static_cast<int>(record->has_value()) !=
            1) {
            return WireFault{"the check has no single verdict"};
        }
        // What a check found is printed: no character in it may steer the terminal.
        const auto shown = [](const std::optional<std::string>& text) -> std::optional<std::string> {
            if (!text) return std::nullopt;
            return foundation::terminalSafeText(*text, kMaximumReplyText);
        };
        reply.check = RecordCheck{foundation::terminalSafeText(*file, kMaximumReplyText), shown(*readFailure),
                                  shown(*fault), std::move(*record)};
    }
    reply.picture = std::string(payload);
    return reply;
}

}  // namespace widgetkit
