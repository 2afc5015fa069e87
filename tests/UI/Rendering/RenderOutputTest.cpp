// Encoded outputs: PNG that decodes back to the bitmap, SVG and PDF that keep vectors, PDF link
// annotations, and the writers' handling of descriptors, sinks and paths.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Support/RenderTestSupport.h"

namespace ui {
namespace {

using namespace testing_support;
using sample::rectangle;

// Runs a writer against a sink that accepts each chunk and appends it in order; returning true is
// what lets the writer go on. The check is EXPECT because ASSERT needs a void function, so after a
// failed write the caller still gets the bytes collected so far.
std::vector<unsigned char> collect(const std::function<bool(const ByteSink&)>& write) {
    std::vector<unsigned char> bytes;
    const bool ok = write([&](std::span<const unsigned char> chunk) {
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        return true;
    });
    EXPECT_TRUE(ok);
    return bytes;
}

// Copies by range, not as a C string, so zero bytes inside a PNG or PDF don't cut the text short
// and searches reach the end.
std::string text(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Each search restarts one byte after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

struct DecodedPNG {
    int width = 0;
    int height = 0;
    bool sRGB = false;
    std::vector<unsigned char> rgba;  // straight alpha
};

// Decodes with libpng's simplified API. A failure at either step returns with width and height
// still 0, because they are filled in last; callers must check the size before indexing the
// pixels.
DecodedPNG decode(const std::vector<unsigned char>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    DecodedPNG decoded;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return decoded;
    decoded.sRGB = (image.flags & PNG_IMAGE_FLAG_COLORSPACE_NOT_sRGB) == 0;
    // Asking for RGBA makes libpng convert whatever the file holds. It has to be set before
    // PNG_IMAGE_SIZE, which works out the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the index y * width + x in the test
    // relies on. No background colour is needed as the alpha channel is kept.
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) return decoded;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    return decoded;
}

TEST(RenderOutput, PNGDecodesBackToTheSamePixels) {
    // Translucent and opaque pixels, gradients and glyph edges.
    DisplayList list = sample::mediumScene();
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 40, 40}), RGBA{0.2, 0.4, 0.8, 0.3}});
    // Goes in at the front, so it is drawn before everything else and moves the scene's own
    // commands up by one.
    list.commands.insert(list.commands.begin(), FillCommand{rectangle({0, 150, 364, 20}), RGBA{1, 1, 1, 0}});
    DisplayList translucent = list;
    // Index 2 is the scene's second command after the insert above. Another command put in front
    // would make this erase the wrong one.
    translucent.commands.erase(translucent.commands.begin() + 2);  // no opaque base

    for (const DisplayList* scene : {&list, &translucent}) {
        const Bitmap bitmap = render(*scene, 1);
        const std::vector<unsigned char> png =
            collect([&](const ByteSink& sink) { return writePNG(bitmap, sink); });
        ASSERT_GT(png.size(), 8u);
        // The PNG signature starts with a non-ASCII byte, so the letters are at offsets 1 to 3.
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
        EXPECT_NE(text(png).find("sRGB"), std::string::npos);
        EXPECT_NE(text(png).find("pHYs"), std::string::npos);

        const DecodedPNG decoded = decode(png);
        ASSERT_EQ(decoded.width, bitmap.width());
        ASSERT_EQ(decoded.height, bitmap.height());
        int worst = 0;
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                // Compared channel by channel with the decoded straight-alpha bytes, so this
                // colour must not be premultiplied.
                const RGBA expected = *bitmap.pixel(x, y);
                const unsigned char* p =
                    &decoded.rgba[(static_cast<std::size_t>(y) * bitmap.width() + x) * 4];
                worst = std::max(worst, std::abs(p[3] - static_cast<int>(std::lround(expected.alpha * 255))));
                // A fully transparent pixel has no visible colour, so only its alpha has to match.
                if (p[3] == 0) continue;
                for (int k = 0; k < 3; ++k) {
                    const double channel = k == 0 ? expected.red : k == 1 ? expected.green : expected.blue;
                    worst = std::max(worst, std::abs(p[k] - static_cast<int>(std::lround(channel * 255))));
                }
            }
        }
        // One level is left for rounding. The largest difference is gathered over the whole scene,
        // so a broken encoder gives one failure rather than thousands.
        EXPECT_LE(worst, 1);
    }
}

TEST(RenderOutput, SVGKeepsShapesAndGlyphsAsVectors) {
    DisplayList noConic = sample::mediumScene();
    std::erase_if(noConic.commands, [](const DisplayCommand& c) {
        // get_if gives null for other kinds of command, and the && below stops there. Only strokes
        // are dropped; a conic fill would stay in the list.
        const auto* stroke = std::get_if<StrokeCommand>(&c);
        return stroke && std::holds_alternative<ConicPaint>(stroke->paint);
    });
    const std::string plain =
        text(collect([&](const ByteSink& sink) { return writeSVG(noConic, {}, sink); }));
    EXPECT_NE(plain.find("width=\"364pt\" height=\"170pt\""), std::string::npos);
    EXPECT_GT(count(plain, "<path"), 10);
    EXPECT_NE(plain.find("<radialGradient"), std::string::npos);
    EXPECT_NE(plain.find("<linearGradient"), std::string::npos);
    EXPECT_NE(plain.find("glyph"), std::string::npos);
    EXPECT_EQ(count(plain, "<image"), 0);

    // With the ring's conic gradient: one small image (the ring's box at scale 2), the rest vectors.
    const std::string withConic =
        text(collect([&](const ByteSink& sink) { return writeSVG(sample::mediumScene(), {}, sink); }));
    EXPECT_EQ(count(withConic, "<image"), 1);
    const std::size_t image = withConic.find("<image");
    ASSERT_NE(image, std::string::npos);
    // Reads a whole number from the first match after the image tag starts. The leading space
    // keeps "width" from matching inside "stroke-width". The skip covers the space, the name, the
    // equals sign and the quote: 5 + 3 = 8 characters for width. A missing attribute gives -1,
    // which fails the lower bounds.
    const auto attribute = [&](const std::string& name) {
        const std::size_t at = withConic.find(" " + name + "=\"", image);
        return at == std::string::npos ? -1 : std::atoi(withConic.c_str() + at + name.size() + 3);
    };
    EXPECT_GT(attribute("width"), 150);
    // At most 192 pixels. Rasterizing the full 364-point page at scale 2 would give 728 and fail
    // here, while the ring at scale 1 would fail the lower bound.
    EXPECT_LE(attribute("width"), 2 * (92 + 4));
    EXPECT_GT(attribute("height"), 150);
    EXPECT_LE(attribute("height"), 2 * (92 + 4));
    EXPECT_GT(count(withConic, "<path"), 10);
}

TEST(RenderOutput, PDFTurnsLinkRegionsIntoURIAnnotations) {
    DisplayList list = canvas(364, 170);
    list.commands.emplace_back(FillCommand{rectangle({0, 0, 364, 170}), kBlue});
    list.commands.emplace_back(LinkRegion{{0, 0, 364, 170}, "vexlamac://open/health"});
    list.commands.emplace_back(LinkRegion{{300, 130, 50, 20}, "vexlamac://clean?q='a'\\b(c"});
    list.commands.emplace_back(LinkRegion{{1, 1, 0, 5}, "vexlamac://empty"});  // no area: no link
    const std::string pdf = text(collect([&](const ByteSink& sink) { return writePDF(list, {}, sink); }));
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/URI (vexlamac://open/health)"), std::string::npos);
    // Quotes survive the attribute syntax; what would break the PDF string is percent-encoded.
    EXPECT_NE(pdf.find("/URI (vexlamac://clean?q='a'%5Cb%28c)"), std::string::npos);
    EXPECT_EQ(pdf.find("vexlamac://empty"), std::string::npos);
    // PDF space has y up: the second link's rectangle from (300, 20) to (350, 40).
    EXPECT_NE(pdf.find("/Rect [ 300 20 350 40 ]"), std::string::npos);
    // The flip is page height - y - height: 170 - 130 - 20 = 20 for the small link, and 170 - 0 -
    // 170 = 0 here, so the full-page link keeps its coordinates.
    EXPECT_NE(pdf.find("/Rect [ 0 0 364 170 ]"), std::string::npos);
    EXPECT_EQ(count(pdf, "/Subtype /Image"), 0);

    // Bitmaps and SVG have no clickable areas, so links leave no trace there.
    EXPECT_EQ(text(collect([&](const ByteSink& sink) { return writeSVG(list, {}, sink); })).find("vexlamac"),
              std::string::npos);
}

TEST(RenderOutput, WritersUseDescriptorsSinksAndPaths) {
    const DisplayList list = sample::mediumScene();
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "vexla-render-output";
    // The folder name is fixed, so leftovers of an aborted run must go first or they would upset
    // the entry count at the end.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    for (const OutputFormat format : {OutputFormat::png, OutputFormat::svg, OutputFormat::pdf}) {
        // An already open descriptor, left open for its owner.
        const std::filesystem::path viaFd = dir / ("fd" + std::to_string(static_cast<int>(format)));
        const int fd = ::open(viaFd.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(writeRendering(list, {}, format, fd));
        // Closing succeeds only if the writer has not already closed the descriptor.
        EXPECT_EQ(::close(fd), 0);
        EXPECT_GT(std::filesystem::file_size(viaFd), 1000u);

        // A path: replaced whole, nothing left beside it.
        const std::filesystem::path viaPath = dir / "out";
        EXPECT_TRUE(writeRendering(list, {}, format, viaPath));
        // All three formats share "out", so from the second round on this also shows that no tail
        // of a longer earlier file remains.
        EXPECT_EQ(std::filesystem::file_size(viaPath), std::filesystem::file_size(viaFd))
            << static_cast<int>(format);

        // Failures are answers, not exceptions, and leave no partial file.
        EXPECT_FALSE(writeRendering(list, {}, format, -1));
        EXPECT_FALSE(writeRendering(list, {}, format, dir / "missing" / "out"));
        int calls = 0;
        EXPECT_FALSE(writeRendering(list, {}, format, ByteSink([&](std::span<const unsigned char>) {
                                        ++calls;
                                        return false;
                                    })));
        // Shows that the failure came from the sink's refusal and not from an error before any
        // output.
        EXPECT_GE(calls, 1);
        // The return type is spelled out because a body that only throws would be deduced as void,
        // which doesn't fit a sink returning bool.
        EXPECT_FALSE(writeRendering(list, {}, format, ByteSink([](std::span<const unsigned char>) -> bool {
                                        throw std::runtime_error("sink failed");
                                    })));
        DisplayList empty = list;
        // The commands stay, so the zero size alone must cause the refusal.
        empty.size = {0, 0};
        EXPECT_FALSE(writeRendering(empty, {}, format, dir / "empty"));
        EXPECT_FALSE(std::filesystem::exists(dir / "empty"));
    }
    int entries = 0;
    // Counts everything directly in the folder, so a stray temporary file or a newly created
    // "missing" folder would show up.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 4);  // three written through descriptors and "out"
    std::filesystem::remove_all(dir);
}

TEST(RenderOutput, FormatFollowsTheExtension) {
    struct Case {
        const char* path;
        std::optional<OutputFormat> format;
    };
    // Letter case is ignored and only the last path component counts: the dot in "a.b" plays no
    // part, a bare "png" has no extension, and "dir.png/" ends in an empty file name.
    for (const Case& c :
         {Case{"widget.png", OutputFormat::png}, Case{"/tmp/a.b/WIDGET.SVG", OutputFormat::svg},
          Case{"x.Pdf", OutputFormat::pdf}, Case{"png", std::nullopt}, Case{"a.jpeg", std::nullopt},
          Case{"dir.png/", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(outputFormatForPath(c.path), c.format) << c.path;
    }
}

}  // namespace
}  // namespace ui
