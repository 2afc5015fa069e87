#pragma once

// What the host and its extension say to each other. The host sends a request; the extension, a
// confined process of its own, asks the widget and answers with a reply. The host trusts nothing in a
// reply it has not checked (see ExtensionWire.h).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Date.h"
#include "WidgetKit/Protocol/WidgetAppearance.h"
#include "WidgetKit/TimelineReloadPolicy.h"
#include "WidgetKit/WidgetFamily.h"

namespace widgetkit {

// The picture a render request asks for: a file format, or the premultiplied ARGB32 pixels a window
// draws directly (rows top to bottom, native byte order), or none (only the links, the layout).
enum class PictureFormat { none, png, svg, pdf, pixels };

// Where a rendered entry comes from.
struct EntrySource {
    enum class Kind {
        placeholder,    // the provider's placeholder
        snapshot,       // the provider's snapshot (`preview` for a preview)
        timeline,       // the current entry of a new timeline
        timelineEntry,  // entry `index` of the timeline this extension last gave for the family
        record,         // an entry showing the record in `record` (a file's content), dated now
        empty,          // an entry without a record, dated now
        storedRecord,   // check only: the record file the widget itself reads, read by the extension
    };
    Kind kind = Kind::timeline;
    bool preview = false;
    std::size_t index = 0;
    std::string record;
    // The record file's name, for messages about it.
    std::string recordName;
};

struct DrawingRequest {
    PictureFormat format = PictureFormat::png;
    double scale = 2;
    WidgetAppearance appearance;
    bool layout = false;  // also the laid-out tree as JSON
};

struct ExtensionRequest {
    enum class Kind {
        describe,     // the confinement in force
        placeholder,  // the provider's three requests, for `family`
        snapshot,
        timeline,
        render,  // one entry drawn at `family`'s size
        check,   // the record in `source` (record or storedRecord) read as the widget reads its own
    };
    Kind kind = Kind::describe;
    std::string widgetKind;  // empty: the bundle's first widget
    WidgetFamily family = WidgetFamily::systemSmall;
    bool preview = false;
    EntrySource source;                     // render and check
    std::optional<DrawingRequest> drawing;  // render only
};

// An entry as the extension gave it: its date and its JSON form (checked to be one JSON value).
struct ReplyEntry {
    foundation::Date date;
    std::string json;
    // Whether it shows a record (a stored snapshot); absent for a widget whose entries carry none.
    std::optional<bool> showsRecord;
};

// What a check found: the file (the widget's own, or the name the host gave), and either why it
// could not be read, or the first fault that keeps it from being a record, or the record itself.
struct RecordCheck {
    std::string file;
    std::optional<std::string> readFailure;  // the system's reason ("No such file or directory")
    std::optional<std::string> fault;        // the decoder's description: key, what was expected, where
    std::optional<std::string> record;       // the record in its file form, one JSON object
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
};

// What kind of failure a reply's error is.
enum class ReplyErrorKind {
    widgetFailed,       // the widget gave nothing, or nothing that can be drawn or written
    requestUnreadable,  // the extension could not read the request
    sandboxRequired,    // started to require its sandbox, which is not in force: it refuses every request
};

struct ExtensionReply {
    // The extension's own failure, as a message for the user ("the provider gave no entry"), and its
    // kind; the other members are then empty.
    std::optional<std::string> error;
    ReplyErrorKind errorKind = ReplyErrorKind::widgetFailed;

    // describe: "landlock-abi-7+seccomp", or what is in force.
    std::string sandbox;

    // placeholder and snapshot: one entry; timeline: every entry and the policy; render: the entry
    // drawn.
    std::vector<ReplyEntry> entries;
    std::optional<TimelineReloadPolicy> policy;

    // render:
    std::string picture;  // the encoded file, or the pixels
    int pixelWidth = 0;   // pixels only: the picture's size in device pixels and its row length
    int pixelHeight = 0;  // in bytes
    int pixelStride = 0;
    std::optional<std::string> layout;  // the laid-out tree as JSON, ending in a line break
    std::vector<ReplyLink> links;
    std::optional<std::string> widgetURL;

    // check:
    std::optional<RecordCheck> check;
};

}  // namespace widgetkit
