// The host's `gallery` command: every case of the widget in every family, appearance and rendering
// mode, one static page per language the bundle is translated into, the pictures beside the pages
// and their links live where the widget draws them.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/AllOrNoneWrite.h"
#include "Foundation/LocalizedString.h"
#include "Foundation/OpenedFolder.h"
#include "UI/Accessibility.h"
#include "WidgetKit/Host/Commands/CommandOptions.h"
#include "WidgetKit/Host/Commands/CommandOutputs.h"
#include "WidgetKit/Host/Commands/Commands.h"
#include "WidgetKit/Host/Commands/EntrySelection.h"
#include "WidgetKit/Host/Commands/ExtensionRequests.h"
#include "WidgetKit/Host/Gallery/GalleryCases.h"
#include "WidgetKit/Host/Gallery/GalleryLocales.h"
#include "WidgetKit/Host/Gallery/GalleryPage.h"

namespace widgetkit {

namespace {

// Twice the points, as the desktops the widget is made for draw it.
constexpr double kGalleryScale = 2;

// One way of drawing every case: a family at its size, in an appearance and a rendering mode.
struct GalleryVariant {
    WidgetFamily family;
    ui::Size size;
    WidgetAppearance appearance;
};

// Everything `gallery` needs, checked before any folder is made or anything is drawn.
struct GalleryPlan {
    std::filesystem::path outDir;
    const HostedWidget* hosted;
    std::vector<GalleryVariant> variants;
};

std::string appearanceWord(WidgetColorScheme scheme) {
    return scheme == WidgetColorScheme::dark ? "dark" : "light";
}

std::string renderingModeWord(WidgetRenderingMode mode) {
    return mode == WidgetRenderingMode::accented ? "accented" : "full-color";
}

// The document's language: the catalogue's language without its territory's modifier or codeset
// ("en@pseudo" is English, "pt_BR" is "pt-BR").
std::string documentLanguage(std::string_view language) {
    if (language.empty()) return "en";
    std::string tag(language.substr(0, language.find_first_of("@.")));
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag.empty() ? "en" : tag;
}

HostResult<GalleryPlan> galleryPlan(const CommandContext& context, const ParsedArguments& arguments) {
    const std::optional<std::string> outDir = arguments.value("out-dir");
    if (!outDir || outDir->empty()) {
        return context.usageError("gallery needs --out-dir DIR");
    }
    const HostedWidget* hosted = selectedWidget(context.bundle(), arguments);
    if (hosted == nullptr) {
        return noWidgetError(context, arguments);
    }
    GalleryPlan plan{*outDir, hosted, {}};
    for (const WidgetFamily family : hosted->supportedFamilies()) {
        const std::optional<ui::Size> size = displaySize(family);
        if (!size) continue;
        for (const WidgetColorScheme scheme : {WidgetColorScheme::dark, WidgetColorScheme::light}) {
            for (const WidgetRenderingMode mode :
                 {WidgetRenderingMode::fullColor, WidgetRenderingMode::accented}) {
                plan.variants.push_back({family, *size, WidgetAppearance{scheme, mode}});
            }
        }
    }
    if (plan.variants.empty()) {
        return context.runtimeError("widget '" + hosted->kind() + "' supports no desktop size");
    }
    return plan;
}

RenderRequest pictureRequest(const GalleryPlan& plan, const GalleryVariant& variant,
                             const GalleryCase& galleryCase) {
    EntrySource entry = EmptyEntry{};
    if (galleryCase.record) {
        entry = GivenRecord{*galleryCase.record, "the gallery's case '" + galleryCase.id + "'"};
    }
    return RenderRequest{plan.hosted->kind(), variant.family, std::move(entry),
                         DrawingRequest{PictureFormat::png, kGalleryScale, variant.appearance, false}};
}

// A page and its pictures' files, made whole in memory.
struct DrawnPage {
    GalleryPage page;
    std::vector<std::string> pictures;  // the files of page.pictures, in the same order
};

// At most this many extensions draw side by side: the pictures are independent, and past a few
// processes the machine's cores, not the extensions, are what a gallery waits for.
constexpr unsigned kMostExtensions = 8;

// One extension's share of the pictures: cases [firstCase, endCase) of one language, every variant.
struct GalleryShare {
    std::size_t locale = 0;
    std::size_t firstCase = 0;
    std::size_t endCase = 0;
    std::unique_ptr<ExtensionSession> session;
    // What it drew, in the order of its cases and variants; or the first failure.
    std::vector<RenderReply> pictures;
    std::optional<std::string> failure;
};

// The shares of every language: as many as the cores allow (bounded), each language split into
// runs of cases of about the same length. The extensions are started here, one after another,
// each with its language's environment: what an extension speaks is fixed when it starts.
std::vector<GalleryShare> startedShares(const CommandContext& context,
                                        const std::vector<GalleryLocale>& locales, std::size_t cases) {
    const unsigned cores = std::max(1U, std::min(std::thread::hardware_concurrency(), kMostExtensions));
    const std::size_t perLocale =
        std::clamp<std::size_t>((cores + locales.size() - 1) / std::max<std::size_t>(1, locales.size()), 1,
                                std::max<std::size_t>(1, cases));
    std::vector<GalleryShare> shares;
    ExtensionLanguage language;
    for (std::size_t locale = 0; locale < locales.size(); ++locale) {
        language.use(locales[locale].language);
        for (std::size_t part = 0; part < perLocale; ++part) {
            GalleryShare share;
            share.locale = locale;
            share.firstCase = cases * part / perLocale;
            share.endCase = cases * (part + 1) / perLocale;
            if (share.firstCase == share.endCase) continue;
            share.session = context.startExtension();
            shares.push_back(std::move(share));
        }
    }
    return shares;
}

// A share's pictures, asked of its extension; runs on a thread of its own and reports nothing.
void drawShare(GalleryShare& share, const GalleryPlan& plan, const std::vector<GalleryCase>& cases) {
    for (std::size_t index = share.firstCase; index < share.endCase; ++index) {
        for (const GalleryVariant& variant : plan.variants) {
            ReplyResult<RenderRequest> result =
                share.session->ask(pictureRequest(plan, variant, cases[index]));
            if (const auto* failed = std::get_if<ExtensionFailure>(&result)) {
                share.failure = failed->message;
                return;
            }
            // A PNG already, of the size asked: the session checks every picture it is sent.
            share.pictures.push_back(std::move(std::get<RenderReply>(result)));
        }
    }
}

// Every picture of every language, drawn side by side, then put in pages in one fixed order (the
// pages come out the same however the drawing was shared). The first failure in that order is the
// command's.
HostResult<std::vector<DrawnPage>> drawnPages(const CommandContext& context, const GalleryPlan& plan,
                                              const std::vector<GalleryLocale>& locales,
                                              const std::vector<GalleryCase>& cases) {
    std::vector<GalleryShare> shares = startedShares(context, locales, cases.size());
    {
        std::vector<std::jthread> drawing;
        drawing.reserve(shares.size());
        for (GalleryShare& share : shares) {
            drawing.emplace_back([&share, &plan, &cases] { drawShare(share, plan, cases); });
        }
    }
    std::vector<DrawnPage> pages(locales.size());
    for (std::size_t locale = 0; locale < locales.size(); ++locale) {
        DrawnPage& drawn = pages[locale];
        drawn.page.title = plan.hosted->displayNameKey() + " widget gallery" +
                           (locales[locale].language.empty() ? std::string() : ": " + locales[locale].label);
        drawn.page.language = documentLanguage(locales[locale].language);
        drawn.page.file = locales[locale].pageFile;
    }
    for (GalleryShare& share : shares) {
        share.session.reset();
        if (share.failure) return context.runtimeError(*share.failure);
        const GalleryLocale& locale = locales[share.locale];
        DrawnPage& drawn = pages[share.locale];
        std::size_t next = 0;
        for (std::size_t index = share.firstCase; index < share.endCase; ++index) {
            const GalleryCase& galleryCase = cases[index];
            for (const GalleryVariant& variant : plan.variants) {
                RenderReply& picture = share.pictures[next++];
                const std::string family = shortName(variant.family);
                const std::string appearance = appearanceWord(variant.appearance.colorScheme);
                const std::string mode = renderingModeWord(variant.appearance.renderingMode);
                std::string file = locale.imageFolder;
                file.append("/").append(family).append("-").append(galleryCase.id);
                file.append("-").append(appearance).append("-").append(mode).append(".png");
                std::vector<std::string> readOut;
                if (picture.accessibility) {
                    readOut = ui::accessibilityLabels(viewAccessibility(*picture.accessibility));
                }
                drawn.page.pictures.push_back(GalleryPicture{galleryCase.id, galleryCase.caption, family,
                                                             appearance, mode, std::move(file), variant.size,
                                                             std::move(picture.widgetURL),
                                                             std::move(picture.links), std::move(readOut)});
                drawn.pictures.push_back(std::move(picture.picture));
            }
        }
    }
    return pages;
}

// The folder made when missing and held open: the files are written into it as it was made.
HostResult<foundation::OpenedFolder> madeFolder(const CommandContext& context,
                                                const std::filesystem::path& folder) {
    std::variant<foundation::OpenedFolder, std::string> made = openOutputFolder(folder);
    if (const auto* message = std::get_if<std::string>(&made)) return context.runtimeError(*message);
    return std::get<foundation::OpenedFolder>(std::move(made));
}

}  // namespace

CommandSyntax gallerySyntax() {
    const OptionSyntax outDir{
        "out-dir", "DIR", {}, "the folder the pages and pictures go to (made when missing)", true};
    return {"gallery",
            "Write a static page, DIR/index.html, with every case of the widget in every size, appearance "
            "and rendering mode, its links live where the widget draws them; one page for every language "
            "the widget is translated into.",
            {outDir, kindOption("the widget of the bundle to show (default: the first)")}};
}

HostStatus checkGalleryUsage(const CommandContext& context, const ParsedArguments& arguments) {
    return usageStatus(galleryPlan(context, arguments));
}

HostStatus writeGallery(const CommandContext& context, const ParsedArguments& arguments) {
    // 1. Usage: the folder, the widget, its desktop sizes.
    const HostResult<GalleryPlan> planned = galleryPlan(context, arguments);
    if (const auto* status = std::get_if<HostStatus>(&planned)) {
        return *status;
    }
    const GalleryPlan& plan = std::get<GalleryPlan>(planned);

    // 2. The folders first: a path that cannot take them fails before anything is drawn.
    const auto shipped = bundleGalleryCases();
    if (const auto* reason = std::get_if<std::string>(&shipped)) {
        return context.runtimeError(*reason);
    }
    const std::vector<GalleryCase>& cases = std::get<std::vector<GalleryCase>>(shipped);
    const std::vector<GalleryLocale> locales = galleryLocales(foundation::mainBundleLocalizations());
    HostResult<foundation::OpenedFolder> outDir = madeFolder(context, plan.outDir);
    if (const auto* status = std::get_if<HostStatus>(&outDir)) {
        return *status;
    }
    std::vector<foundation::OpenedFolder> imageFolders;
    for (const GalleryLocale& locale : locales) {
        HostResult<foundation::OpenedFolder> images = madeFolder(context, plan.outDir / locale.imageFolder);
        if (const auto* status = std::get_if<HostStatus>(&images)) {
            return *status;
        }
        imageFolders.push_back(std::move(std::get<foundation::OpenedFolder>(images)));
    }

    // 3. Every picture of every language drawn before anything is written, side by side; the
    //    environment the extensions were started in is the user's again afterwards.
    HostResult<std::vector<DrawnPage>> drawn = drawnPages(context, plan, locales, cases);
    if (const auto* status = std::get_if<HostStatus>(&drawn)) {
        return *status;
    }
    const std::vector<DrawnPage>& pages = std::get<std::vector<DrawnPage>>(drawn);

    // 4. Every file all or none: a failure leaves each of them as it was.
    std::vector<GalleryPageLink> navigation;
    navigation.reserve(locales.size());
    for (const GalleryLocale& locale : locales) navigation.push_back({locale.pageFile, locale.label});
    std::vector<std::string> documents;
    documents.reserve(pages.size());
    std::vector<foundation::FileContent> files;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const DrawnPage& page = pages[i];
        documents.push_back(galleryHTML(page.page, navigation));
        files.push_back(
            {plan.outDir / page.page.file, documents.back(), std::get<foundation::OpenedFolder>(outDir)});
        for (std::size_t picture = 0; picture < page.pictures.size(); ++picture) {
            files.push_back(
                {plan.outDir / page.page.pictures[picture].file, page.pictures[picture], imageFolders[i]});
        }
    }
    if (const auto failure = foundation::writeAllOrNone(files)) {
        return context.runtimeError(writeFailureMessage(*failure));
    }
    for (const GalleryLocale& locale : locales) {
        if (const HostStatus status = context.print((plan.outDir / locale.pageFile).string());
            status != HostStatus::success) {
            return status;
        }
    }
    return HostStatus::success;
}

}  // namespace widgetkit
