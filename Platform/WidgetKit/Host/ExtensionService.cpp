#include "WidgetKit/Host/ExtensionService.h"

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
#include "Foundation/TerminalText.h"
#include "Foundation/Unreachable.h"
#include "Foundation/WriteAll.h"
#include "UI/DrawingBackEnd.h"
#include "UI/Renderer.h"
#include "WidgetKit/Host/CommandContext.h"
#include "WidgetKit/Host/CommandOutputs.h"
#include "WidgetKit/Host/EntryRendering.h"
#include "WidgetKit/Host/EntrySelection.h"
#include "WidgetKit/Host/ExtensionWire.h"
#include "WidgetKit/Host/HostJSON.h"
#include "WidgetKit/Sandbox/SandboxStartup.h"
#include "WidgetKit/WidgetPreferences.h"

namespace widgetkit {

namespace {

// The host's functions report failures on an output, as "NAME: message\n"; the extension keeps the
// last message and hands it back in the reply.
class RecordedFailures final : public HostOutput {
  public:
    std::error_code write(std::string_view /*text*/) override { return {}; }
    void error(std::string_view text) override { last_ = std::string(text); }

    // The message without the program's name and the line break.
    [[nodiscard]] std::string message() const {
        std::string_view text(last_);
        if (text.starts_with(kName)) text.remove_prefix(kName.size());
        if (const std::size_t end = text.find('\n'); end != std::string_view::npos) {
            text = text.substr(0, end);
        }
        return text.empty() ? std::string("the widget failed") : std::string(text);
    }

    static constexpr std::string_view kProgram = "extension";
    static constexpr std::string_view kName = "extension: ";

  private:
    std::string last_;
};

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

// The drawing's picture in the reply: an encoded file, or the bitmap's rows as they are.
std::optional<std::string> drawnPicture(ExtensionReply& reply, const WidgetRendering& rendering,
                                        const WidgetContainer& container, const DrawingRequest& drawing) {
    const ui::RenderOptions options = container.renderOptions(drawing.scale);
    if (const auto format = fileFormat(drawing.format)) {
        return encodedPicture(rendering.displayList, options, *format);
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
    RecordedFailures failures;
    HostInputs inputs;
    if (request.source.kind == EntrySource::Kind::record) {
        inputs.files.emplace(request.source.recordName, HostInputFile{request.source.record, {}});
    }
    const CommandContext reporting(bundle_, std::string(RecordedFailures::kProgram), failures, sandbox_,
                                   std::move(inputs));
    HostResult<HostedEntry> entry = HostStatus::runtimeError;
    if (request.source.kind == EntrySource::Kind::timelineEntry) {
        const auto kept = timelines_.find(request.family);
        if (kept == timelines_.end() || request.source.index >= kept->second.entries.size()) {
            return failure("no such entry in the timeline");
        }
        entry = kept->second.entries[request.source.index];
    } else {
        EntryChoice choice;
        choice.widget = widget;
        choice.context = TimelineProviderContext{request.source.preview, request.family, context.displaySize};
        switch (request.source.kind) {
            case EntrySource::Kind::placeholder:
            case EntrySource::Kind::snapshot:
            case EntrySource::Kind::timeline:
                choice.source = EntryChoice::Source::request;
                choice.request = request.source.kind == EntrySource::Kind::placeholder ? "placeholder"
                                 : request.source.kind == EntrySource::Kind::snapshot  ? "snapshot"
                                                                                       : "timeline";
                break;
            case EntrySource::Kind::record:
                choice.source = EntryChoice::Source::snapshotFile;
                choice.snapshotFile = request.source.recordName;
                break;
            case EntrySource::Kind::empty:
                choice.source = EntryChoice::Source::empty;
                break;
            case EntrySource::Kind::timelineEntry:
                foundation::unreachable("timeline entries are taken above");
            case EntrySource::Kind::storedRecord:
                foundation::unreachable("a render of the stored record is refused above");
        }
        entry = chosenEntry(reporting, choice);
    }
    if (std::holds_alternative<HostStatus>(entry)) return failure(failures.message());
    const HostedEntry& shown = std::get<HostedEntry>(entry);
    const HostResult<WidgetRendering> rendering = renderedEntry(reporting, *widget, shown, *container);
    if (std::holds_alternative<HostStatus>(rendering)) return failure(failures.message());
    const WidgetRendering& drawn = std::get<WidgetRendering>(rendering);

    ExtensionReply reply;
    reply.entries.push_back(replyEntry(*widget, shown));
    std::optional<std::string> picture = drawnPicture(reply, drawn, *container, *request.drawing);
    if (!picture) return failure("cannot draw the picture");
    reply.picture = std::move(*picture);
    if (request.drawing->layout) {
        std::string layout = drawn.dumpJSON();
        if (!layout.ends_with('\n')) layout += '\n';
        reply.layout = std::move(layout);
    }
    for (const ui::LinkRegion& link : drawn.content.links) {
        reply.links.push_back(ReplyLink{link.rect, link.url});
    }
    reply.widgetURL = widgetURL(drawn.content);
    return reply;
}

namespace {

// Reads exactly `length` bytes; false at the end of the stream or on an error.
bool readExactly(int descriptor, std::string& into, std::size_t length) {
    into.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(descriptor, into.data() + done, length - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool isSocket(int descriptor) {
    int type = 0;
    socklen_t length = sizeof type;
    return ::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

class InProcessSession final : public ExtensionSession {
  public:
    InProcessSession(const WidgetBundleContent& bundle, SandboxStatus sandbox) : service_(bundle, sandbox) {}

    ExtensionResult ask(const ExtensionRequest& request) override {
        const std::string sent = encodedRequest(request);
        const auto lengths = readMessageHeader(std::string_view(sent).substr(0, kMessageHeaderSize));
        if (!lengths) return ExtensionFailure{"the request is too large"};
        const std::string_view body = std::string_view(sent).substr(kMessageHeaderSize);
        auto received = decodedRequest(body.substr(0, lengths->json), body.substr(lengths->json));
        if (const auto* fault = std::get_if<WireFault>(&received)) return ExtensionFailure{fault->what};
        const std::string answered = encodedReply(service_.answer(std::get<ExtensionRequest>(received)));
        return decodedReplyMessage(answered);
    }

  private:
    ExtensionService service_;
};

}  // namespace

ExtensionResult decodedReplyMessage(std::string_view message) {
    const auto lengths = readMessageHeader(message.substr(0, std::min(message.size(), kMessageHeaderSize)));
    if (!lengths || message.size() != kMessageHeaderSize + lengths->json + lengths->payload) {
        return ExtensionFailure{"the extension broke the protocol: a message of the wrong size"};
    }
    const std::string_view body = message.substr(kMessageHeaderSize);
    auto reply = decodedReply(body.substr(0, lengths->json), body.substr(lengths->json));
    if (const auto* fault = std::get_if<WireFault>(&reply)) {
        return ExtensionFailure{"the extension broke the protocol: " + fault->what};
    }
    auto& checked = std::get<ExtensionReply>(reply);
    // The extension's own words reach the user's terminal: one line, nothing a terminal obeys.
    if (checked.error) {
        return ExtensionFailure{foundation::terminalSafeText(*checked.error, kMaximumErrorText)};
    }
    return std::move(checked);
}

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
        if (!readExactly(kExtensionDescriptor, header, kMessageHeaderSize)) return 0;
        const auto lengths = readMessageHeader(header);
        if (!lengths) return 1;
        if (!readExactly(kExtensionDescriptor, json, lengths->json)) return 1;
        if (!readExactly(kExtensionDescriptor, payload, lengths->payload)) return 1;
        auto request = decodedRequest(json, payload);
        ExtensionReply reply;
        if (const auto* fault = std::get_if<WireFault>(&request)) {
            reply.error = "the extension cannot read the request: " + fault->what;
        } else if (refuse) {
            reply.error = std::string(kSandboxRequiredFailure);
        } else {
            reply = service.answer(std::get<ExtensionRequest>(request));
        }
        if (foundation::writeAll(kExtensionDescriptor, encodedReply(reply))) return 0;
    }
}

std::unique_ptr<ExtensionSession> inProcessExtension(const WidgetBundleContent& bundle,
                                                     SandboxStatus sandbox) {
    return std::make_unique<InProcessSession>(bundle, sandbox);
}

}  // namespace widgetkit
