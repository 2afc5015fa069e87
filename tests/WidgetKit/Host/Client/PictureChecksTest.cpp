// The checks of the pictures an extension sends: what the drawing back end writes passes, and each
// thing a compromised extension could slip in is refused.
#include "WidgetKit/Host/Client/PictureChecks.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Support/PictureSamples.h"
#include "Support/RenderSampleScene.h"
#include "UI/Renderer.h"

namespace widgetkit {
namespace {

using Kind = PictureFault::Kind;
// Feeds finished pictures and URLs straight to the checks, with no process involved. Real output
// of the drawing back end has to pass first; after that, small builders make a valid PNG, SVG or
// PDF and each case spoils one thing in it. A check returns no fault for an accepted input, and
// kindOf reduces a fault to its kind so that tables can compare it. The list here is what pdfFault
// and isURLOfScheme take as the widget's declared schemes.
const std::vector<std::string> kSchemes{"vexlamac"};

// Collects the pieces the writer hands over. A failed write is recorded as a test failure, but the
// bytes so far are still returned, since a function with a result cannot use ASSERT_TRUE.
std::string rendered(const ui::DisplayList& list, ui::OutputFormat format, double scale = 2) {
    std::string bytes;
    EXPECT_TRUE(ui::writeRendering(
        list, ui::RenderOptions{.scale = scale}, format, [&bytes](std::span<const unsigned char> chunk) {
            bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return true;
        }));
    return bytes;
}

// The first region covers the whole 364 × 170 scene and the second lies within it, so the PDF gets
// two links, both of the declared scheme.
ui::DisplayList sceneWithLinks() {
    ui::DisplayList list = ui::sample::mediumScene();
    list.commands.emplace_back(ui::LinkRegion{{0, 0, 364, 170}, "vexlamac://open/health"});
    list.commands.emplace_back(ui::LinkRegion{{300, 130, 50, 20}, "vexlamac://clean"});
    return list;
}

std::optional<Kind> kindOf(const std::optional<PictureFault>& fault) {
    // The explicit optional gives both branches a common type; a bare kind and nullopt have none,
    // and the expression would not compile.
    return fault ? std::optional<Kind>(fault->kind) : std::nullopt;
}

// Guards against checks so strict that they refuse the host's own format: the same scene goes
// through all three, the PNG at three scales.
TEST(PictureChecks, WhatTheBackEndWritesPasses) {
    const ui::DisplayList list = sceneWithLinks();
    for (const double scale : {1.0, 2.0, 3.0}) {
        const std::string png = rendered(list, ui::OutputFormat::png, scale);
        // The scales are whole numbers, so the products are exact and the cast loses nothing: 364
        // at scale 3 is 1092.
        const int width = static_cast<int>(364 * scale);
        const int height = static_cast<int>(170 * scale);
        EXPECT_EQ(pngFault(png, width, height), std::nullopt) << scale;
        // A single pixel of difference, wider or less high, is already a wrong size and is told
        // apart from a malformed file.
        EXPECT_EQ(kindOf(pngFault(png, width + 1, height)), Kind::wrongSize);
        EXPECT_EQ(kindOf(pngFault(png, width, height - 1)), Kind::wrongSize);
    }
    const std::optional<PictureFault> svg = svgFault(rendered(list, ui::OutputFormat::svg));
    // The fault is only read for the message when the comparison fails, which is when there is
    // one.
    EXPECT_EQ(svg, std::nullopt) << svg->what;
    const std::string pdf = rendered(list, ui::OutputFormat::pdf);
    // Makes sure the link is really in the file in plain form; without it the two scheme checks
    // that follow would prove nothing about links.
    ASSERT_NE(pdf.find("/URI (vexlamac://clean)"), std::string::npos);
    const std::optional<PictureFault> pdfChecked = pdfFault(pdf, kSchemes);
    EXPECT_EQ(pdfChecked, std::nullopt) << pdfChecked->what;
    // The same links are another application's when the bundle declares another scheme.
    EXPECT_EQ(kindOf(pdfFault(pdf, {"other"})), Kind::externalReference);
}

// MARK: PNG

std::string bigEndian(std::uint32_t value) {
    std::string bytes;
    // Most significant byte first, as PNG stores its numbers: 260 gives 00 00 01 04.
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFFU);
    return bytes;
}

// Lays out a PNG chunk as length, type, data and CRC. The length counts the data alone, whereas
// the CRC covers type and data, which is why the two are joined before it is computed.
std::string chunk(std::string_view type, std::string_view data) {
    std::string typed = std::string(type) + std::string(data);
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return bigEndian(static_cast<std::uint32_t>(data.size())) + typed +
           bigEndian(static_cast<std::uint32_t>(crc));
}

std::string compressed(std::string_view raw) {
    // compress needs a buffer for the worst case and reads its capacity from size, then writes the
    // real length back there; the resize cuts off the unused rest. The result is a zlib stream,
    // which both PNG image data and PDF's FlateDecode use.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    out.resize(size);
    return out;
}

// The parts of a small picture whose defaults together make an acceptable one of 4 × 3 pixels.
// Keeping them apart lets a case make them contradict each other.
struct PNGParts {
    int width = 4;
    int height = 3;
    // What follows the size in the header: bit depth, colour type, compression, filter and
    // interlace method. The length is given because the zero bytes would otherwise end the string
    // early.
    std::string header = std::string("\x08\x06\x00\x00\x00", 5);
    // The rows really written, separate from the height the header claims, so that the two can
    // disagree.
    int rows = 3;
    // Written in front of each row. PNG defines the filter types 0 to 4, so 5 is the first unknown
    // one.
    char filter = 2;
    // Whole chunks placed between the header and the image data.
    std::string beforeData;
    std::string afterData;
    // Raw bytes after the IEND chunk, where a valid file has none.
    std::string afterEnd;
};

// Starts from the valid defaults and applies one alteration, so a refused case can be traced to
// that alteration alone.
template <class Change>
PNGParts changed(Change change) {
    PNGParts parts;
    change(parts);
    return parts;
}

// A row is its filter byte and four bytes a pixel, 17 for a width of 4, so the default picture
// unpacks to 51 bytes. The compressed data is split over two IDAT chunks, which a check has to
// join before it unpacks them.
std::string png(const PNGParts& p) {
    std::string raw;
    for (int row = 0; row < p.rows; ++row) {
        raw += p.filter;
        raw.append(static_cast<std::size_t>(p.width) * 4, '\x7F');
    }
    const std::string data = compressed(raw);
    return std::string("\x89PNG\r\n\x1A\n") +
           chunk("IHDR", bigEndian(p.width) + bigEndian(p.height) + p.header) + p.beforeData +
           chunk("IDAT", data.substr(0, data.size() / 2)) + chunk("IDAT", data.substr(data.size() / 2)) +
           p.afterData + chunk("IEND", "") + p.afterEnd;
}

TEST(PictureChecks, APNGMustBeExactlyTheRowsAskedFor) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<Kind> kind;
    };
    const std::string good = png(PNGParts());
    std::string badCRC = good;
    // The signature takes 8 bytes and the IHDR chunk 25, so the first IDAT starts at 33 and its
    // type fills 37 to 40. The flipped bit is in the last letter of that type, which the CRC
    // covers as well as the data.
    badCRC[40] = static_cast<char>(badCRC[40] ^ 1);
    const Case cases[] = {
        {"well-formed", good, std::nullopt},
        {"with colour and density", png(changed([](PNGParts& p) {
             // The view is given its length because a plain "\0" would count as empty.
             p.beforeData = chunk("sRGB", std::string_view("\0", 1)) + chunk("pHYs", std::string(9, '\1'));
         })),
         std::nullopt},
        {"HTML", "<html><script>alert(1)</script></html>", Kind::malformed},
        {"empty", "", Kind::malformed},
        {"cut short", good.substr(0, good.size() - 5), Kind::malformed},
        {"a bad CRC", badCRC, Kind::malformed},
        {"trailing data", png(changed([](PNGParts& p) { p.afterEnd = "<script>"; })), Kind::malformed},
        {"a chunk after the end", png(changed([](PNGParts& p) { p.afterEnd = chunk("tEXt", "a"); })),
         Kind::malformed},
        {"a text chunk",
         png(changed([](PNGParts& p) { p.beforeData = chunk("tEXt", "Comment\0\x1B]0;owned\x07"); })),
         Kind::malformed},
        {"a chunk between the image data", png(changed([](PNGParts& p) {
             // Image data chunks have to follow each other directly; here another chunk comes
             // between them and a further, empty IDAT.
             p.afterData = chunk("pHYs", std::string(9, '\1')) + chunk("IDAT", "");
         })),
         Kind::malformed},
        {"16 bits", png(changed([](PNGParts& p) { p.header = std::string("\x10\x06\x00\x00\x00", 5); })),
         Kind::malformed},
        {"RGB", png(changed([](PNGParts& p) { p.header = std::string("\x08\x02\x00\x00\x00", 5); })),
         Kind::malformed},
        {"interlaced", png(changed([](PNGParts& p) { p.header = std::string("\x08\x06\x00\x00\x01", 5); })),
         Kind::malformed},
        {"a row too few", png(changed([](PNGParts& p) { p.rows = 2; })), Kind::malformed},
        {"a row too many", png(changed([](PNGParts& p) { p.rows = 4; })), Kind::malformed},
        {"an unknown filter", png(changed([](PNGParts& p) { p.filter = 5; })), Kind::malformed},
        {"of another size", png(changed([](PNGParts& p) { p.width = 5; })), Kind::wrongSize},
    };
    for (const Case& c : cases) {
        // Always asked for 4 × 3, so the picture 5 wide is consistent in itself and fails as the
        // wrong size, while rows that do not match their own header are malformed.
        EXPECT_EQ(kindOf(pngFault(c.bytes, 4, 3)), c.kind) << c.what;
    }
}

// MARK: SVG

constexpr std::string_view kOpen =
    R"S(<?xml version="1.0" encoding="UTF-8"?>)S"
    R"S(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10pt" height="10pt">)S";

// References within the document and embedded PNG data pass; handlers, scripts and foreign content
// are active content, and whatever points elsewhere is an external reference.
TEST(PictureChecks, AnSVGMayHoldNoScriptHandlerOrOutsideReference) {
    struct Case {
        std::string body;  // between the root's tags
        std::optional<Kind> kind;
    };
    // Several rows disguise the same thing: another letter case, a namespace prefix, CDATA, or a
    // character reference, where &#x68; is the h of https, so values must be decoded before they
    // are judged. The CSS escape in u\72l spells url and is refused as malformed rather than
    // interpreted. Embedded data is accepted as PNG but not as SVG, which could bring its own
    // script.
    const Case cases[] = {
        {R"S(<defs><clipPath id="c"><path d="M 0 0 L 1 1 Z"/></clipPath></defs>)S"
         R"S(<g clip-path="url(#c)" style="fill:url( '#g' );"><use xlink:href="#glyph0-1" x="1" y="2"/></g>)S",
         std::nullopt},
        {R"S(<image width="1" height="1" xlink:href="data:image/png;base64,iVBORw0KGgo="/><!-- a comment -->)S",
         std::nullopt},
        {"<text>5 &lt; 6 &amp; &#x41;</text>", std::nullopt},
        {"<script>alert(1)</script>", Kind::activeContent},
        {R"S(<svg:script xmlns:svg="http://www.w3.org/2000/svg">alert(1)</svg:script>)S",
         Kind::activeContent},
        {"<SCRIPT/>", Kind::activeContent},
        {R"S(<rect width="1" height="1" onload="alert(1)"/>)S", Kind::activeContent},
        {R"S(<rect width="1" height="1" ONCLICK="alert(1)"/>)S", Kind::activeContent},
        {R"S(<foreignObject><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject>)S",
         Kind::activeContent},
        {R"S(<a href="https://attacker.example/"><rect/></a>)S", Kind::externalReference},
        {R"S(<use xlink:href="file:///etc/passwd#x"/>)S", Kind::externalReference},
        {R"S(<use xlink:href="&#x68;ttps://attacker.example/x.svg#a"/>)S", Kind::externalReference},
        {R"S(<image xlink:href="https://attacker.example/track.png"/>)S", Kind::externalReference},
        {R"S(<image href="data:image/svg+xml;base64,PHN2Zz4="/>)S", Kind::externalReference},
        {R"S(<rect style="fill:url(https://attacker.example/)"/>)S", Kind::externalReference},
        {R"S(<rect fill="URL(http://attacker.example/#g)"/>)S", Kind::externalReference},
        {R"S(<style>@import "https://attacker.example/s.css";</style>)S", Kind::externalReference},
        {R"S(<style>rect { fill: url(http://attacker.example/) }</style>)S", Kind::externalReference},
        {R"S(<style><![CDATA[ rect { background: url( "//attacker.example/" ) } ]]></style>)S",
         Kind::externalReference},
        {R"S(<style>rect { fill: u\72l(x) }</style>)S", Kind::malformed},
        {"<g>", Kind::malformed},
        {"<g></h>", Kind::malformed},
        {R"S(<rect width="1" width="2"/>)S", Kind::malformed},
        {"<text>&xxe;</text>", Kind::malformed},
        {"<?php echo 1; ?>", Kind::malformed},
    };
    for (const Case& c : cases) {
        // Every body gets a correct root around it, so an unclosed <g> is met by </svg> and fails
        // as a mismatched tag.
        const std::string svg = std::string(kOpen) + c.body + "</svg>\n";
        EXPECT_EQ(kindOf(svgFault(svg)), c.kind) << c.body;
    }
}

TEST(PictureChecks, AnSVGMustBeAnSVGDocument) {
    // Each is refused before any question of content: no root in the SVG namespace, a document
    // type with entities, a second root, text after the root, or a byte that UTF-8 never contains.
    const char* const refused[] = {
        "",
        "<html><body>not a picture</body></html>",
        R"S(<svg width="1" height="1"></svg>)S",  // no SVG namespace
        R"S(<svg xmlns="http://www.w3.org/1999/xhtml"></svg>)S",
        R"S(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaa">]><svg xmlns="http://www.w3.org/2000/svg"/>)S",
        R"S(<svg xmlns="http://www.w3.org/2000/svg"/><svg xmlns="http://www.w3.org/2000/svg"/>)S",
        R"S(<svg xmlns="http://www.w3.org/2000/svg"/>trailing)S",
        "<svg xmlns=\"http://www.w3.org/2000/svg\">\xFF</svg>",
    };
    for (const char* svg : refused) {
        EXPECT_EQ(kindOf(svgFault(svg)), Kind::malformed) << svg;
    }
    // The smallest accepted document, to show that the refusals above do not come from the short
    // form itself.
    EXPECT_EQ(svgFault(R"S(<svg xmlns="http://www.w3.org/2000/svg"/>)S"), std::nullopt);
    std::string deep = std::string(kOpen);
    // The elements are never closed, so the document is malformed in any case; what counts is that
    // the check comes back with a fault even at this depth instead of exhausting the stack.
    for (int i = 0; i < 10000; ++i) deep += "<g>";
    EXPECT_EQ(kindOf(svgFault(deep)), Kind::malformed);
}

// MARK: PDF

std::string pdfWithCatalogue(const std::string& extra, const std::vector<std::string>& more = {}) {
    // The catalogue is object 1 and the empty page tree object 2, so the first entry of more is
    // object 3, which is what the cases refer to. The extra text goes inside the catalogue's
    // dictionary.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R " + extra + " >>",
                                     "<< /Type /Pages /Kids [ ] /Count 0 >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return testing_support::pdfOf(objects);
}

std::string stream(const std::string& dictionary, const std::string& data) {
    // The length counts the data alone, without the line breaks around it.
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// Judges names and link targets where a PDF reader would act on them, not mere occurrences of the
// text: /JS inside a page's content stream is accepted.
TEST(PictureChecks, APDFMayHoldNoScriptActionOrEmbeddedFile) {
    struct Case {
        std::string pdf;
        std::optional<Kind> kind;
    };
    const std::string script = "<< /Type /Action /S /JavaScript /JS (app.alert\\(1\\)) >>";
    // Goes into a compressed object stream, preceded by "5 0 ": object 5 at offset 0. Those four
    // characters are why the streams say /First 4.
    const std::string objects = "<< /Type /Catalog /OpenAction << /S /JavaScript /JS (x) >> >>";
    // In names #61 stands for a and #53 for S, so /J#61vaScript and /J#53 are the forbidden names
    // and must be decoded first. A URI given as a reference to another object is refused even
    // though the string there has a declared scheme, and an object stream with a filter other than
    // the one unpacked here is malformed, as its names cannot be looked at.
    const Case cases[] = {
        {pdfWithCatalogue(""), std::nullopt},
        {pdfWithCatalogue("/Names 3 0 R", {stream("", "BT /F1 12 Tf (a /JS in text) Tj ET")}), std::nullopt},
        {pdfWithCatalogue("/Names << /JavaScript 3 0 R >>", {script}), Kind::activeContent},
        {pdfWithCatalogue("/OpenAction 3 0 R", {"<< /S /GoTo /D [ 2 0 R /Fit ] >>"}), Kind::activeContent},
        {pdfWithCatalogue("/OpenAction << /S /J#61vaScript /J#53 (x) >>"), Kind::activeContent},
        {pdfWithCatalogue("/AA << /O 3 0 R >>", {"<< /S /Launch /F (cmd.exe) >>"}), Kind::activeContent},
        {pdfWithCatalogue("", {"<< /S /SubmitForm /F (https://attacker.example/) >>"}), Kind::activeContent},
        {pdfWithCatalogue("", {"<< /S /ImportData /F (x.fdf) >>"}), Kind::activeContent},
        {pdfWithCatalogue("", {"<< /S /GoToR /F (other.pdf) /D [ 0 /Fit ] >>"}), Kind::activeContent},
        {pdfWithCatalogue("", {stream("/Type /EmbeddedFile", "MZ")}), Kind::activeContent},
        {pdfWithCatalogue("", {"<< /Type /Annot /Subtype /Link /A << /S /URI /URI (vexlamac://clean) >> >>"}),
         std::nullopt},
        {pdfWithCatalogue("", {"<< /Type /Annot /Subtype /Link /A << /S /URI /URI (VEXLAMAC://clean) >> >>"}),
         std::nullopt},
        {pdfWithCatalogue("", {"<< /A << /S /URI /URI <7665786C616D61633A2F2F636C65616E> >> >>"}),
         std::nullopt},
        {pdfWithCatalogue("", {"<< /A << /S /URI /URI (https://attacker.example/?stolen=x) >> >>"}),
         Kind::externalReference},
        {pdfWithCatalogue("", {"<< /A << /S /URI /URI (file:///home/u/.ssh/id_rsa) >> >>"}),
         Kind::externalReference},
        {pdfWithCatalogue("", {"<< /A << /S /URI /URI 4 0 R >> >>", "(vexlamac://clean)"}),
         Kind::externalReference},
        // Names hidden in a compressed object stream are found there.
        {pdfWithCatalogue(
             "", {stream("/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", compressed("5 0 " + objects))}),
         Kind::activeContent},
        {pdfWithCatalogue("", {stream("/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode",
                                      compressed("5 0 << /Type /Font >>"))}),
         std::nullopt},
        {pdfWithCatalogue("", {stream("/Type /ObjStm /N 1 /First 4 /Filter /LZWDecode", "x")}),
         Kind::malformed},
    };
    for (const Case& c : cases) {
        const std::optional<PictureFault> fault = pdfFault(c.pdf, kSchemes);
        EXPECT_EQ(kindOf(fault), c.kind) << c.pdf << (fault ? fault->what : "");
    }
}

TEST(PictureChecks, APDFMustBeOne) {
    const std::string good = pdfWithCatalogue("", {stream("", "0 0 m 1 1 l S")});
    // The refused files below are made from this one, so it has to pass first for their refusal to
    // mean anything.
    ASSERT_EQ(pdfFault(good, kSchemes), std::nullopt);
    std::string lengthTooShort = good;
    // The data is 13 bytes long. The replacement has the same ten characters, trailing space
    // included, so no object moves and the offsets in the table stay right; only the length is
    // wrong.
    lengthTooShort.replace(lengthTooShort.find("/Length 13"), 10, "/Length 5 ");
    std::string xrefMoved = good;
    // "startxref\n" is ten characters, so this overwrites the first digit of the table's offset
    // and sends the reader to another place in the file. The search runs from the end because the
    // last startxref is the one that counts.
    xrefMoved.replace(xrefMoved.rfind("startxref\n") + 10, 1, "9");
    const std::string refused[] = {
        "",
        "<html>not a PDF</html>",
        good.substr(0, good.size() - 7),              // no %%EOF
        good.substr(0, good.find("xref")) + "%%EOF",  // no table
        lengthTooShort,
        xrefMoved,
        testing_support::pdfOf({"<< /Type /Catalog /Title (never closed >>"}),
    };
    for (const std::string& pdf : refused) {
        EXPECT_EQ(kindOf(pdfFault(pdf, kSchemes)), Kind::malformed) << pdf;
    }
}

// MARK: URLs

TEST(PictureChecks, AURLMustBeWellFormedAndOfADeclaredScheme) {
    struct Case {
        std::string_view url;
        bool accepted;
    };
    // The whole scheme has to match, in any letter case: vexlamacx merely begins like it, and a
    // scheme with nothing after the colon is no URL. Characters outside ASCII must come
    // percent-encoded, so %C3%BC passes and a raw \xC3\xA9 does not; a percent sign needs two hex
    // digits, and a second # is refused.
    const Case cases[] = {
        {"vexlamac://open/health", true},
        {"VEXLAMAC://clean", true},
        {"VexlaMac:clean?from=widget#top", true},
        {"vexlamac://clean?q=%C3%BC", true},
        {"https://attacker.example/?stolen=x", false},
        {"file:///home/u/.ssh/id_rsa", false},
        {"javascript:alert(1)", false},
        {"javascript:", false},
        {"vexlamac:", false},
        {"vexlamac", false},
        {":vexlamac", false},
        {"vexlamacx://clean", false},
        {" vexlamac://clean", false},
        {"vexlamac://clean path", false},
        {"vexlamac://clean\n", false},
        {"vexlamac://clean\x1B[2J", false},
        {"vexlamac://cl\xC3\xA9", false},
        {"vexlamac://clean%zz", false},
        {"vexlamac://clean%4", false},
        {"vexlamac://a#b#c", false},
        {"vexlamac://a\"b", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isURLOfScheme(c.url, kSchemes), c.accepted) << c.url;
    }
    // With no declared scheme nothing matches: an empty list means no links, not any link.
    EXPECT_FALSE(isURLOfScheme("vexlamac://clean", {}));
}

}  // namespace
}  // namespace widgetkit
