#include "WidgetKit/Extension/ExtensionService.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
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

ExtensionReply failure(std::string message) {
    ExtensionReply reply;
    reply.error = std::move(message);
    return reply;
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

// The drawing's picture in the reply: an encoded file, or the bitmap's rows as they are. A file that
// can carry text for readers (SVG) is titled with the widget's name and described by what a screen
// reader meets in it.
std::optional<std::string> drawnPicture(ExtensionReply& reply, const WidgetRendering& rendering,
                                        const WidgetContainer& container, const DrawingRequest& drawing,
                                        const HostedWidget& widget) {
    const ui::RenderOptions options = container.renderOptions(drawing.scale);
    if (const auto format = fileFormat(drawing.format)) {
        const std::string nameKey = widget.displayNameKey();
        const std::optional<std::string> name =
            nameKey.empty() ? std::nullopt : std::optional<std::string>(foundation::localizedString(nameKey));
        return encodedPicture(rendering.displayList, options, *format,
                              ui::documentText(accessibilityTree(rendering.content, name)));
    }
    if (drawing.format == PictureFormat::none) return std::string();
    const std::optional<ui::Bitmap> bitmap = ui::rasterize(rendering.displayList, options);
    if (!bitmap) return std::nullopt;
    reply.pixelWidth = bitmap->width();
    reply.pixelHeight = bitmap->height();
    reply.pixelStride = bitmap->strideBytes();
    const auto pixels = bitmap->premultipliedPixels();
    return std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size_bytes());
}

// A check: the record given, or the widget's own file read as the widget reads it (the same whole-file
// reader, with its size limit and its refusal of anything but a regular file), then decoded as the
// widget decodes it.
ExtensionReply checkedRecord(const HostedWidget& widget, const EntrySource& source) {
    if (!widget.emptyEntry()) return failure("widget '" + widget.kind() + "' keeps no record to check");
    RecordCheck check;
    std::string bytes;
    if (source.kind == EntrySource::Kind::record) {
        check.file = source.recordName;
        bytes = source.record;
    } else if (source.kind == EntrySource::Kind::storedRecord) {
        const std::optional<std::filesystem::path> file = widget.recordFile();
        if (!file) return failure("widget '" + widget.kind() + "' keeps its record in no file of its own");
        check.file = file->string();
        std::error_code error;
        std::optional<std::string> contents = foundation::readWholeFile(*file, error);
        if (!contents) {
            check.readFailure = error.message();
            ExtensionReply reply;
            reply.check = std::move(check);
            return reply;
        }
        bytes = std::move(*contents);
    } else {
        return failure("a check names no record");
    }
    foundation::DecodingFailure decoding;
    const std::optional<HostedEntry> entry = widget.recordEntry(bytes, decoding);
    if (entry) {
        check.record = widget.recordJSON(*entry);
        if (!check.record) return failure("the record cannot be written as JSON");
    } else {
        check.fault = decoding.description();
    }
    ExtensionReply reply;
    reply.check = std::move(check);
    return reply;
}

}  // namespace

ExtensionService::ExtensionService(WidgetBundleContent bundle, SandboxStatus sandbox)
    : bundle_(std::move(bundle)), sandbox_(sandbox) {}

ExtensionReply ExtensionService::answer(const ExtensionRequest& request) {
    if (request.kind == ExtensionRequest::Kind::describe) {
        ExtensionReply reply;
        reply.sandbox = sandbox_.description();
        return reply;
    }
    const HostedWidget* widget = nullptr;
    for (const HostedWidget& candidate : bundle_.widgets) {
        if (request.widgetKind.empty() || candidate.kind() == request.widgetKind) {
            widget = &candidate;
            break;
        }
    }
    if (widget == nullptr) return failure("the bundle has no widget of kind '" + request.widgetKind + "'");
    const TimelineProviderContext context{request.preview, request.family,
                                          displaySize(request.family).value_or(ui::Size{})};

    switch (request.kind) {
        case ExtensionRequest::Kind::placeholder:
        case ExtensionRequest::Kind::snapshot: {
            const std::optional<HostedEntry> entry = request.kind == ExtensionRequest::Kind::placeholder
                                                         ? widget->placeholder(context)
                                                         : widget->snapshot(context);
            if (!entry) return failure("the provider gave no entry");
            if (!entry->json()) return failure("the entry cannot be written as JSON");
            ExtensionReply reply;
            reply.entries.push_back(replyEntry(*widget, *entry));
            return reply;
        }
        case ExtensionRequest::Kind::timeline: {
            std::optional<HostedTimeline> timeline = widget->timeline(context);
            if (!timeline) return failure("the provider gave no timeline");
            ExtensionReply reply;
            for (const HostedEntry& entry : timeline->entries) {
                if (!entry.json()) return failure("the timeline cannot be written as JSON");
                reply.entries.push_back(replyEntry(*widget, entry));
            }
            reply.policy = timeline->policy;
            timelines_.insert_or_assign(request.family, std::move(*timeline));
            return reply;
        }
        case ExtensionRequest::Kind::check:
            return checkedRecord(*widget, request.source);
        case ExtensionRequest::Kind::render:
            break;
        case ExtensionRequest::Kind::describe:
            foundation::unreachable("describe answered above");
    }

    // A render: the entry the source names, laid out in the container, then drawn.
    if (!request.drawing) return failure("a render without a drawing");
    // Laying out measures text, so even a render to no picture needs the drawing back end.
    if (const std::optional<std::string> unavailable = ui::drawingUnavailableReason()) {
        return failure("cannot load the drawing library: " + *unavailable);
    }
    if (request.source.kind == EntrySource::Kind::storedRecord) {
        return failure("a render names no record file");
    }
    const std::optional<WidgetContainer> container =
        WidgetContainer::forFamily(request.family, request.drawing->appearance);
    if (!container) return failure("the family has no place on the desktop");
    WidgetResult<HostedEntry> entry = WidgetFailure{};
    if (request.source.kind == EntrySource::Kind::timelineEntry) {
        const auto kept = timelines_.find(request.family);
        if (kept == timelines_.end() || request.source.index >= kept->second.entries.size()) {
            return failure("no such entry in the timeline");
        }
        entry = kept->second.entries[request.source.index];
    } else {
        const TimelineProviderContext asked{request.source.preview, request.family, context.displaySize};
        entry = chosenEntry(*widget, asked, request.source);
    }
    if (auto* refused = std::get_if<WidgetFailure>(&entry)) return failure(std::move(refused->message));
    const HostedEntry& shown = std::get<HostedEntry>(entry);
    WidgetResult<WidgetRendering> rendering = renderedEntry(*widget, shown, *container);
    if (auto* refused = std::get_if<WidgetFailure>(&rendering)) return failure(std::move(refused->message));
    const WidgetRendering& drawn = std::get<WidgetRendering>(rendering);

    ExtensionReply reply;
    reply.entries.push_back(replyEntry(*widget, shown));
    std::optional<std::string> picture = drawnPicture(reply, drawn, *container, *request.drawing, *widget);
    if (!picture) return failure("cannot draw the picture");
    reply.picture = std::move(*picture);
    if (request.drawing->layout) {
        std::string layout = drawn.dumpJSON();
        if (!layout.ends_with('\n')) layout += '\n';
        reply.layout = std::move(layout);
    }
    for (const ui::LinkRegion& link : drawn.content.links) {
        reply.links.push_back(
            ReplyLink{ReplyRect{link.rect.x, link.rect.y, link.rect.width, link.rect.height}, link.url});
    }
    reply.widgetURL = widgetURL(drawn.content);
    return reply;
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
        auto request = decodedRequest(json, payload);
        ExtensionReply reply;
        if (const auto* fault = std::get_if<WireFault>(&request)) {
            reply.error = "the extension cannot read the request: " + fault->what;
            reply.errorKind = ReplyErrorKind::requestUnreadable;
        } else if (refuse) {
            reply.error = std::string(kSandboxRequiredFailure);
            reply.errorKind = ReplyErrorKind::sandboxRequired;
        } else {
            reply = service.answer(std::get<ExtensionRequest>(request));
        }
        if (foundation::writeAll(kExtensionDescriptor, encodedReply(reply))) return 0;
    }
}

}  // namespace widgetkit
