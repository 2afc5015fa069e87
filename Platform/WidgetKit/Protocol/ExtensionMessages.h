#pragma once

// What the host and its extension say to each other. The host sends one of four requests; the
// extension, a confined process of its own, asks the widget and answers with that request's reply
// (`Request::Reply`) or its own failure. The host trusts nothing in a reply it has not checked (see
// ExtensionWire.h).

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Foundation/Date.h"
#include "WidgetKit/Protocol/WidgetAppearance.h"
#include "WidgetKit/TimelineReloadPolicy.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {

// The provider's three requests.
enum class ProviderCall { placeholder, snapshot, timeline };

// Where an entry comes from, from the command line to the extension.
struct ProviderEntry {  // the provider's answer (a timeline's current entry)
    ProviderCall call = ProviderCall::timeline;
    bool preview = false;
    friend bool operator==(const ProviderEntry&, const ProviderEntry&) = default;
};
struct TimelineIndex {  // entry `index` of the timeline this extension last gave for the family
    std::size_t index = 0;
    friend bool operator==(const TimelineIndex&, const TimelineIndex&) = default;
};
struct GivenRecord {  // an entry showing a record (a file's content, any bytes), dated now
    std::string bytes;
    std::string name;  // the record file's name, for messages about it
    friend bool operator==(const GivenRecord&, const GivenRecord&) = default;
};
struct EmptyEntry {  // an entry without a record, dated now
    friend bool operator==(const EmptyEntry&, const EmptyEntry&) = default;
};
using EntrySource = std::variant<ProviderEntry, TimelineIndex, GivenRecord, EmptyEntry>;

// The record a check reads: the one given, or the file the widget itself reads (by the extension).
struct StoredRecordFile {
    friend bool operator==(const StoredRecordFile&, const StoredRecordFile&) = default;
};
using RecordSource = std::variant<GivenRecord, StoredRecordFile>;

// The picture a render asks for: a file format, or the premultiplied ARGB32 pixels a window draws
// directly (rows top to bottom, native byte order), or none (only the links, the layout).
enum class PictureFormat { none, png, svg, pdf, pixels };

struct DrawingRequest {
    PictureFormat format = PictureFormat::png;
    double scale = 2;
    WidgetAppearance appearance;
    bool layout = false;  // also the laid-out tree as JSON
    friend bool operator==(const DrawingRequest&, const DrawingRequest&) = default;
};

// An entry as the extension gave it: its date and its JSON form (checked to be one JSON value).
struct ReplyEntry {
    foundation::Date date;
    std::string json;
    // Whether it shows a record (a stored snapshot); absent for a widget whose entries carry none.
    std::optional<bool> showsRecord;
    friend bool operator==(const ReplyEntry&, const ReplyEntry&) = default;
};

// A rectangle in widget points, its origin the top-leading corner.
struct ReplyRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] bool contains(double pointX, double pointY) const {
        return pointX >= x && pointX < x + width && pointY >= y && pointY < y + height;
    }
    friend bool operator==(const ReplyRect&, const ReplyRect&) = default;
};

// A clickable area in widget points, innermost last.
struct ReplyLink {
    ReplyRect rect;
    std::string url;
    friend bool operator==(const ReplyLink&, const ReplyLink&) = default;
};

// What a screen reader meets in a drawing, element by element: a text as static text with its
// string, a link as a button labelled by its text whose action opens its URL, the widget as the
// container whose action opens the widget URL. Children in reading order.
enum class ReplyAccessibilityRole { staticText, button, container };
struct ReplyAccessibilityElement {
    ReplyAccessibilityRole role = ReplyAccessibilityRole::container;
    std::optional<std::string> label;  // absent only for a container its widget does not name
    ReplyRect frame;                   // in widget points
    std::optional<std::string> url;    // what its action opens
    std::vector<ReplyAccessibilityElement> children;
    friend bool operator==(const ReplyAccessibilityElement&, const ReplyAccessibilityElement&) = default;
};

// A pixel picture's size in device pixels and its row length in bytes.
struct PixelDimensions {
    int width = 0;
    int height = 0;
    int stride = 0;
    friend bool operator==(const PixelDimensions&, const PixelDimensions&) = default;
};

// What a check found: the file (the widget's own, or the name the host gave), and either why it
// could not be read, or the first fault that keeps it from being a record, or the record itself.
struct RecordCheck {
    std::string file;
    std::optional<std::string> readFailure;  // the system's reason ("No such file or directory")
    std::optional<std::string> fault;        // the decoder's description: key, what was expected, where
    std::optional<std::string> record;       // the record in its file form, one JSON object
    friend bool operator==(const RecordCheck&, const RecordCheck&) = default;
};

// The confinement in force: "landlock-abi-7+seccomp", or what is.
struct DescribeReply {
    std::string sandbox;
    friend bool operator==(const DescribeReply&, const DescribeReply&) = default;
};
struct DescribeRequest {
    using Reply = DescribeReply;
    friend bool operator==(const DescribeRequest&, const DescribeRequest&) = default;
};

// placeholder and snapshot: one entry; timeline: every entry and the policy.
struct ProviderReply {
    std::vector<ReplyEntry> entries;
    std::optional<TimelineReloadPolicy> policy;
    friend bool operator==(const ProviderReply&, const ProviderReply&) = default;
};
struct ProviderRequest {
    using Reply = ProviderReply;
    ProviderCall call = ProviderCall::timeline;
    WidgetFamily family = WidgetFamily::systemSmall;
    bool preview = false;
    std::string widgetKind;  // empty: the bundle's first widget
    friend bool operator==(const ProviderRequest&, const ProviderRequest&) = default;
};

// The entry drawn, and what the drawing gave.
struct RenderReply {
    ReplyEntry entry;
    std::string picture;                    // the encoded file, or the pixels
    std::optional<PixelDimensions> pixels;  // a pixel picture's only
    std::optional<std::string> layout;      // the laid-out tree as JSON, ending in a line break
    std::vector<ReplyLink> links;
    std::optional<std::string> widgetURL;
    // What a screen reader meets in the drawing, the widget's container at its root.
    std::optional<ReplyAccessibilityElement> accessibility;
    friend bool operator==(const RenderReply&, const RenderReply&) = default;
};
// One entry drawn at `family`'s size.
struct RenderRequest {
    using Reply = RenderReply;
    std::string widgetKind;  // empty: the bundle's first widget
    WidgetFamily family = WidgetFamily::systemSmall;
    EntrySource entry;
    DrawingRequest drawing;
    friend bool operator==(const RenderRequest&, const RenderRequest&) = default;
};

struct CheckReply {
    RecordCheck check;
    friend bool operator==(const CheckReply&, const CheckReply&) = default;
};
// A record read as the widget reads its own.
struct CheckRequest {
    using Reply = CheckReply;
    std::string widgetKind;  // empty: the bundle's first widget
    RecordSource record;
    friend bool operator==(const CheckRequest&, const CheckRequest&) = default;
};

// A request, and the reply to it: the same alternative of each.
using ExtensionRequest = std::variant<DescribeRequest, ProviderRequest, RenderRequest, CheckRequest>;
using ExtensionReply = std::variant<DescribeReply, ProviderReply, RenderReply, CheckReply>;

// What kind of failure a reply's error is.
enum class ReplyErrorKind {
    widgetFailed,       // the widget gave nothing, or nothing that can be drawn or written
    requestUnreadable,  // the extension could not read the request
    sandboxRequired,    // started to require its sandbox, which is not in force: it refuses every request
};

// The extension's own failure, as a message for the user ("the provider gave no entry"), and its kind.
struct ReplyError {
    ReplyErrorKind kind = ReplyErrorKind::widgetFailed;
    std::string message;
    friend bool operator==(const ReplyError&, const ReplyError&) = default;
};

// What the extension answers a request: its reply, or its failure.
using ExtensionAnswer = std::variant<ExtensionReply, ReplyError>;

}  // namespace widgetkit
