// An SVG that tells a reader what it shows: <title> and <desc> from the laid-out views' elements,
// escaped, right after the root start tag, the drawing itself unchanged; PNG and PDF unchanged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/LayoutTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "UI/Accessibility.h"
#include "UI/Renderer.h"
#include "UI/Rendering/Cairo/SVGDocumentText.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

std::string collected(const std::function<bool(const ByteSink&)>& write) {
    std::string bytes;
    const bool ok = write([&](std::span<const unsigned char> chunk) {
        bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return true;
    });
    EXPECT_TRUE(ok);
    return bytes;
}

// Cairo numbers its surfaces across the process: two writes of one drawing differ only there.
std::string withoutSurfaceNumbers(const std::string& svg) {
    return std::regex_replace(svg, std::regex("id=\"surface[0-9]+\""), "id=\"surface\"");
}

hardening::ChildResult run(const std::vector<std::string>& argv) {
    hardening::ProgramOptions options;
    options.timeout = std::chrono::milliseconds(30000);
    return hardening::runProgram(argv, options);
}

// Texts with markup characters in them, and a link, drawn with Pango as the host draws.
LayoutResult scene() {
    return layout(VStack(HorizontalAlignment::leading, 4,
                         {Text(verbatim("Fish & <Chips>")), Text(verbatim("\"quoted\" 'too'")),
                          Link(URL("app://clean"), Text(verbatim("Clean")))})
                      .foregroundStyle(Color::white())
                      .padding(16)
                      .background(ShapeStyle(Color::sRGB(0.1, 0.2, 0.4))),
                  {200, 120});
}

TEST(SVGDocumentText, TitleAndDescriptionFollowTheRootStartTagEscaped) {
    const LayoutResult laidOut = scene();
    AccessibilityElement tree = laidOut.accessibility;
    tree.label = "Tom's <Widget> & Co";
    const DocumentText text = documentText(tree);
    const std::string plain =
        collected([&](const ByteSink& sink) { return writeSVG(laidOut.displayList, {}, sink); });
    const std::string named =
        collected([&](const ByteSink& sink) { return writeSVG(laidOut.displayList, {}, text, sink); });

    const std::string inserted =
        "<title>Tom&apos;s &lt;Widget&gt; &amp; Co</title>\n"
        "<desc>Fish &amp; &lt;Chips&gt;\n&quot;quoted&quot; &apos;too&apos;\nClean</desc>\n";
    const std::size_t rootEnd = plain.find('>', plain.find("<svg")) + 2;  // past ">\n"
    ASSERT_LT(rootEnd, plain.size());
    EXPECT_EQ(withoutSurfaceNumbers(named),
              withoutSurfaceNumbers(plain.substr(0, rootEnd) + inserted + plain.substr(rootEnd)));
    // Without anything to say, the document Cairo wrote.
    EXPECT_EQ(withoutSurfaceNumbers(collected([&](const ByteSink& sink) {
                  return writeSVG(laidOut.displayList, {}, DocumentText{}, sink);
              })),
              withoutSurfaceNumbers(plain));

    // Well-formed, the texts read back as they were, and drawn the same as without them.
    const TemporaryFolder folder("vexla-svg-document-text");
    std::ofstream(folder.path() / "plain.svg", std::ios::binary) << plain;
    std::ofstream(folder.path() / "named.svg", std::ios::binary) << named;
    if (fs::exists("/usr/bin/xmllint")) {
        const hardening::ChildResult title =
            run({"/usr/bin/xmllint", "--xpath", "string(/*[local-name()='svg']/*[local-name()='title'])",
                 (folder.path() / "named.svg").string()});
        ASSERT_TRUE(title.exitedWith(0)) << title.err;
        EXPECT_EQ(title.out, *tree.label + "\n");
        const hardening::ChildResult desc =
            run({"/usr/bin/xmllint", "--xpath", "string(/*[local-name()='svg']/*[local-name()='desc'])",
                 (folder.path() / "named.svg").string()});
        ASSERT_TRUE(desc.exitedWith(0)) << desc.err;
        EXPECT_EQ(desc.out, "Fish & <Chips>\n\"quoted\" 'too'\nClean\n");
    }
    if (fs::exists("/usr/bin/rsvg-convert")) {
        for (const char* name : {"plain", "named"}) {
            const hardening::ChildResult drawn =
                run({"/usr/bin/rsvg-convert", "-o", (folder.path() / (std::string(name) + ".png")).string(),
                     (folder.path() / (std::string(name) + ".svg")).string()});
            ASSERT_TRUE(drawn.exitedWith(0)) << drawn.err;
        }
        std::ifstream plainPNG(folder.path() / "plain.png", std::ios::binary);
        std::ifstream namedPNG(folder.path() / "named.png", std::ios::binary);
        const std::string a((std::istreambuf_iterator<char>(plainPNG)), std::istreambuf_iterator<char>());
        const std::string b((std::istreambuf_iterator<char>(namedPNG)), std::istreambuf_iterator<char>());
        EXPECT_GT(a.size(), 1000U);
        EXPECT_EQ(a, b);
    }
}

TEST(SVGDocumentText, OnlySVGCarriesIt) {
    const LayoutResult laidOut = scene();
    const DocumentText text = documentText(laidOut.accessibility);
    ASSERT_EQ(text.title, "Fish & <Chips>");  // unnamed: the first text
    // A PDF names the second it was made in; nothing else may differ.
    const auto undated = [](const std::string& bytes) {
        return std::regex_replace(bytes, std::regex("/CreationDate \\([^)]*\\)"), "/CreationDate ()");
    };
    for (const OutputFormat format : {OutputFormat::png, OutputFormat::pdf}) {
        EXPECT_EQ(undated(collected([&](const ByteSink& sink) {
                      return writeRendering(laidOut.displayList, {}, format, text, sink);
                  })),
                  undated(collected([&](const ByteSink& sink) {
                      return writeRendering(laidOut.displayList, {}, format, sink);
                  })))
            << static_cast<int>(format);
    }
    const std::string svg = collected([&](const ByteSink& sink) {
        return writeRendering(laidOut.displayList, {}, OutputFormat::svg, text, sink);
    });
    EXPECT_NE(svg.find("<title>Fish &amp; &lt;Chips&gt;</title>"), std::string::npos);
    // A sink that gives up, or throws, is a failure as without the text.
    EXPECT_FALSE(writeSVG(laidOut.displayList, {}, text,
                          ByteSink([](std::span<const unsigned char>) { return false; })));
    EXPECT_FALSE(writeSVG(laidOut.displayList, {}, text, ByteSink([](std::span<const unsigned char>) -> bool {
                              throw std::runtime_error("sink failed");
                          })));
    EXPECT_FALSE(writeSVG(laidOut.displayList, {}, text, ByteSink()));
}

TEST(SVGDocumentText, WhatXMLCannotHoldIsReplaced) {
    EXPECT_EQ(drawing::xmlEscaped("a\tb\nc\rd"), "a\tb\nc\rd");
    EXPECT_EQ(drawing::xmlEscaped(std::string("nul\0bell\a", 9)), "nul\uFFFDbell\uFFFD");
    EXPECT_EQ(drawing::xmlEscaped("bad \xff\xc3 end \xef\xbf\xbe"), "bad \uFFFD\uFFFD end \uFFFD");
    EXPECT_EQ(drawing::xmlEscaped("Grüße → ok"), "Grüße → ok");
    // A document without a root element is left alone; one whose start tag does not end its line
    // gets the text right after it all the same.
    EXPECT_EQ(drawing::withDocumentText("not svg", DocumentText{"t", "d"}), "not svg");
    EXPECT_EQ(drawing::withDocumentText("<svg a=\"x>y\"><g/></svg>", DocumentText{"t", std::nullopt}),
              "<svg a=\"x>y\">\n<title>t</title><g/></svg>");
}

}  // namespace
}  // namespace ui
