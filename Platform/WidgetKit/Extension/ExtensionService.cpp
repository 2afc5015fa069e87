#include "WidgetKit/Extension/ExtensionService.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include <csignal>

#include <malloc.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/FileIO.h"
#include "Foundation/LoadableModule.h"
#include "Foundation/LocalizedString.h"
#include "Foundation/ReadExactly.h"
#include "Foundation/Unreachable.h"
#include "Foundation/WriteAll.h"
#include "UI/Accessibility.h"
#include "UI/DrawingBackEnd.h"
#include "UI/Renderer.h"
#include "WidgetKit/Extension/EntryChoosing.h"
#include "WidgetKit/Extension/EntryRendering.h"
#include "WidgetKit/Extension/PictureEncoding.h"
#include "WidgetKit/Protocol/ExtensionWire.h"
#include "WidgetKit/Sandbox/SandboxStartup.h"
#include "WidgetKit/WidgetPreferences.h"

namespace widgetkit {

namespace {

// The reply to every request of an extension started with --require-sandbox whose sandbox is not in
// force.
constexpr std::string_view kSandboxRequiredFailure = "the sandbox is required but not in force";

ReplyError failure(std::string message) {
    return ReplyError{ReplyErrorKind::widgetFailed, std::move(message)};
}

// The widget's failure "widget 'KIND' <what>".
ReplyError widgetFailure(const HostedWidget& widget, std::string_view what) {
    std::string message = "widget '";
    message.append(widget.kind()).append("' ").append(what);
    return failure(std::move(message));
}

ReplyEntry replyEntry(const HostedWidget& widget, const HostedEntry& entry) {
    return ReplyEntry{entry.date(), entry.json().value_or("null"), widget.showsRecord(entry)};
}

std::optional<ui::OutputFormat> fileFormat(PictureFormat format) {
    switch (format) {
        case PictureFormat::png:
            return ui::OutputFormat::png;
        case PictureFormat::svg:
            return ui::OutputFormat::svg;
        case PictureFormat::pdf:
            return ui::OutputFormat::pdf;
        case PictureFormat::none:
        case PictureFormat::pixels:
            return std::nullopt;
    }
    foundation::unreachable("a picture format without a file format");
}

ReplyAccessibilityRole replyRole(ui::AccessibilityRole role) {
    switch (role) {
        case ui::AccessibilityRole::staticText:
            return ReplyAccessibilityRole::staticText;
        case ui::AccessibilityRole::button:
            return ReplyAccessibilityRole::button;
        case ui::AccessibilityRole::container:
            return ReplyAccessibilityRole::container;
    }
    foundation::unreachable("an accessibility role without a name on the wire");
}

ReplyAccessibilityElement replyAccessibility(const ui::AccessibilityElement& element) {
    ReplyAccessibilityElement sent{
        replyRole(element.role),
        element.label,
        {element.frame.x, element.frame.y, element.frame.width, element.frame.height},
        element.url,
        {}};
    sent.children.reserve(element.children.size());
    for (const ui::AccessibilityElement& child : element.children) {
        sent.children.push_back(replyAccessibility(child));
    }
    return sent;
}

// What a screen reader meets in the rendering: its elements in a container named by the widget's
// display name in the user's language.
ui::AccessibilityElement readerTree(const WidgetRendering& rendering, const HostedWidget& widget) {
    const std::string nameKey = widget.displayNameKey();
    const std::optional<std::string> name =
        nameKey.empty() ? std::nullopt : std::optional<std::string>(foundation::localizedString(nameKey));
    return accessibilityTree(rendering.content, name);
}

// The drawing's picture in the reply: an encoded file, or the bitmap's rows as they are. A file that
// can carry text for readers (SVG) is titled with the widget's name and described by what a screen
// reader meets in it.
std::optional<std::string> drawnPicture(RenderReply& reply, const WidgetRendering& rendering,
                                        const WidgetContainer& container, const DrawingRequest& drawing,
                                        const ui::AccessibilityElement& tree) {
    const ui::RenderOptions options = container.renderOptions(drawing.scale);
    if (const auto format = fileFormat(drawing.format)) {
        return encodedPicture(rendering.displayList, options, *format, ui::documentText(tree));
    }
    if (drawing.format == PictureFormat::none) return std::string();
    const std::optional<ui::Bitmap> bitmap = ui::rasterize(rendering.displayList, options);
    if (!bitmap) return std::nullopt;
    reply.pixels = PixelDimensions{bitmap->width(), bitmap->height(), bitmap->strideBytes()};
    const auto pixels = bitmap->premultipliedPixels();
    return std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size_bytes());
}

// The bytes a check reads and the file they are named by: the record given, or the widget's own
// file read as the widget reads it (the same whole-file reader, with its size limit and its refusal
// of anything but a regular file). A file that cannot be read is the check's verdict already.
struct RecordBytes {
    std::string file;
    std::variant<std::string, std::error_code> bytes;
};

std::variant<RecordBytes, ReplyError> recordBytes(const HostedWidget& widget, const RecordSource& source) {
    if (const auto* given = std::get_if<GivenRecord>(&source)) return RecordBytes{given->name, given->bytes};
    const std::optional<std::filesystem::path> file = widget.recordFile();
    if (!file) return widgetFailure(widget, "keeps its record in no file of its own");
    std::error_code error;
    std::optional<std::string> contents = foundation::readWholeFile(*file, error);
    if (!contents) return RecordBytes{file->string(), error};
    return RecordBytes{file->string(), std::move(*contents)};
}

// A check: the record read, then decoded as the widget decodes it.
ExtensionAnswer checkedRecord(const HostedWidget& widget, const RecordSource& source) {
    if (!widget.emptyEntry()) return widgetFailure(widget, "keeps no record to check");
    std::variant<RecordBytes, ReplyError> read = recordBytes(widget, source);
    if (auto* refused = std::get_if<ReplyError>(&read)) return std::move(*refused);
    RecordBytes& record = std::get<RecordBytes>(read);
    RecordCheck check;
    check.file = std::move(record.file);
    if (const auto* error = std::get_if<std::error_code>(&record.bytes)) {
        check.readFailure = error->message();
        return ExtensionReply(CheckReply{std::move(check)});
    }
    foundation::DecodingFailure decoding;
    const std::optional<HostedEntry> entry =
        widget.recordEntry(std::get<std::string>(record.bytes), decoding);
    if (entry) {
        check.record = widget.recordJSON(*entry);
        if (!check.record) return failure("the record cannot be written as JSON");
    } else {
        check.fault = decoding.description();
    }
    return ExtensionReply(CheckReply{std::move(check)});
}

}  // namespace

ExtensionService::ExtensionService(WidgetBundleContent bundle, SandboxStatus sandbox)
    : bundle_(std::move(bundle)), sandbox_(sandbox) {}

ExtensionAnswer ExtensionService::answer(const ExtensionRequest& request) {
    return std::visit([this](const auto& typed) { return answered(typed); }, request);
}

const HostedWidget* ExtensionService::widgetOfKind(const std::string& kind) const {
    for (const HostedWidget& candidate : bundle_.widgets) {
        if (kind.empty() || candidate.kind() == kind) return &candidate;
    }
    return nullptr;
}

ExtensionAnswer ExtensionService::answered(const DescribeRequest& /*request*/) const {
    return ExtensionReply(DescribeReply{sandbox_.description()});
}

ExtensionAnswer ExtensionService::answered(const ProviderRequest& request) {
    const HostedWidget* widget = widgetOfKind(request.widgetKind);
    if (widget == nullptr) return failure("the bundle has no widget of kind '" + request.widgetKind + "'");
    const TimelineProviderContext context{request.preview, request.family,
                                          displaySize(request.family).value_or(ui::Size{})};
    ProviderReply reply;
    if (request.call == ProviderCall::timeline) {
        std::optional<HostedTimeline> timeline = widget->timeline(context);
        if (!timeline) return failure("the provider gave no timeline");
        for (const HostedEntry& entry : timeline->entries) {
            if (!entry.json()) return failure("the timeline cannot be written as JSON");
            reply.entries.push_back(replyEntry(*widget, entry));
        }
        reply.policy = timeline->policy;
        timelines_.insert_or_assign(request.family, std::move(*timeline));
        return ExtensionReply(std::move(reply));
    }
    const std::optional<HostedEntry> entry =
        request.call == ProviderCall::placeholder ? widget->placeholder(context) : widget->snapshot(context);
    if (!entry) return failure("the provider gave no entry");
    if (!entry->json()) return failure("the entry cannot be written as JSON");
    reply.entries.push_back(replyEntry(*widget, *entry));
    return ExtensionReply(std::move(reply));
}

ExtensionAnswer ExtensionService::answered(const CheckRequest& request) const {
    const HostedWidget* widget = widgetOfKind(request.widgetKind);
    if (widget == nullptr) return failure("the bundle has no widget of kind '" + request.widgetKind + "'");
    return checkedRecord(*widget, request.record);
}

// A render: the entry the source names, laid out in the container, then drawn.
ExtensionAnswer ExtensionService::answered(const RenderRequest& request) {
    const HostedWidget* widget = widgetOfKind(request.widgetKind);
    if (widget == nullptr) return failure("the bundle has no widget of kind '" + request.widgetKind + "'");
    // Laying out measures text, so even a render to no picture needs the drawing back end.
    if (const std::optional<std::string> unavailable = ui::drawingUnavailableReason()) {
        return failure("cannot load the drawing library: " + *unavailable);
    }
    const std::optional<WidgetContainer> container =
        WidgetContainer::forFamily(request.family, request.drawing.appearance);
    if (!container) return failure("the family has no place on the desktop");
    WidgetResult<HostedEntry> entry = WidgetFailure{};
    if (const auto* kept = std::get_if<TimelineIndex>(&request.entry)) {
        const auto timeline = timelines_.find(request.family);
        if (timeline == timelines_.end() || kept->index >= timeline->second.entries.size()) {
            return failure("no such entry in the timeline");
        }
        entry = timeline->second.entries[kept->index];
    } else {
        entry = chosenEntry(*widget, request.family, request.entry);
    }
    if (auto* refused = std::get_if<WidgetFailure>(&entry)) return failure(std::move(refused->message));
    const HostedEntry& shown = std::get<HostedEntry>(entry);
    WidgetResult<WidgetRendering> rendering = renderedEntry(*widget, shown, *container);
    if (auto* refused = std::get_if<WidgetFailure>(&rendering)) return failure(std::move(refused->message));
    const WidgetRendering& drawn = std::get<WidgetRendering>(rendering);

    RenderReply reply;
    reply.entry = replyEntry(*widget, shown);
    const ui::AccessibilityElement tree = readerTree(drawn, *widget);
    std::optional<std::string> picture = drawnPicture(reply, drawn, *container, request.drawing, tree);
    if (!picture) return failure("cannot draw the picture");
    reply.picture = std::move(*picture);
    if (request.drawing.layout) {
        std::string layout = drawn.dumpJSON();
        if (!layout.ends_with('\n')) layout += '\n';
        reply.layout = std::move(layout);
    }
    for (const ui::LinkRegion& link : drawn.content.links) {
        reply.links.push_back(
            ReplyLink{ReplyRect{link.rect.x, link.rect.y, link.rect.width, link.rect.height}, link.url});
    }
    reply.widgetURL = widgetURL(drawn.content);
    reply.accessibility = replyAccessibility(tree);
    return ExtensionReply(std::move(reply));
}

namespace {

bool isSocket(int descriptor) {
    int type = 0;
    socklen_t length = sizeof type;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

}  // namespace

int serveExtension(const WidgetBundleContent& bundle, const std::string& programName, bool requireSandbox) {
    if (!isSocket(kExtensionDescriptor)) {
        const std::string message = programName + ": " + std::string(kExtensionArgument) +
                                    " is for the widget host to start, with a socket on descriptor 3\n";
        (void)foundation::writeAll(STDERR_FILENO, message);
        return 2;
    }
    // One malloc arena: the extension works on one thread, and the short-lived threads Pango sorts
    // fonts on would each get an arena of their own, whose pages stay for the process's life.
    (void)mallopt(M_ARENA_MAX, 1);
    // Nothing of the extension outlives its host: it dies with the host, and in a session of its
    // own (the host starts it in one) it has no terminal to reach.
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getsid(0) != ::getpid()) (void)::setsid();
    // The modules come from the folder the host opened when it started, which a package upgrade
    // since has not changed.
    std::optional<std::filesystem::path> moduleFolder;
    struct stat folder {};
    if (::fstat(kModuleFolderDescriptor, &folder) == 0 && S_ISDIR(folder.st_mode) &&
        foundation::adoptModuleFolder(kModuleFolderDescriptor)) {
        moduleFolder = foundation::openedModuleFolder();
    }

    // 1. Confined before anything of the user's is read: from here on it can read only what it
    //    needs to run and the entitlements' folders, write nothing, open no socket, start no
    //    process and change no file's metadata.
    const SandboxOutcome sandbox = enterExtensionSandbox(moduleFolder);
    if (sandbox.message) {
        (void)foundation::writeAll(STDERR_FILENO, programName + ": " + *sandbox.message + '\n');
    }
    const bool refuse = requireSandbox && !sandbox.status.inForce();
    ExtensionService service(bundle, sandbox.status);

    // 2. One reply per request, until the host closes its end.
    std::string header;
    std::string json;
    std::string payload;
    for (;;) {
        if (!foundation::readExactly(kExtensionDescriptor, kMessageHeaderSize, header)) return 0;
        const auto lengths = readMessageHeader(header);
        if (!lengths) return 1;
        if (!foundation::readExactly(kExtensionDescriptor, lengths->json, json)) return 1;
        if (!foundation::readExactly(kExtensionDescriptor, lengths->payload, payload)) return 1;
        const auto request = decodedRequest(json, payload);
        const ExtensionAnswer answer =
            std::holds_alternative<WireFault>(request)
                ? ExtensionAnswer(ReplyError{
                      ReplyErrorKind::requestUnreadable,
                      "the extension cannot read the request: " + std::get<WireFault>(request).what})
            : refuse ? ExtensionAnswer(
                           ReplyError{ReplyErrorKind::sandboxRequired, std::string(kSandboxRequiredFailure)})
                     : service.answer(std::get<ExtensionRequest>(request));
        if (foundation::writeAll(kExtensionDescriptor, encodedAnswer(answer))) return 0;
    }
}

}  // namespace widgetkit
