// The gallery's page: escaped text, only links a browser can follow safely, regions kept on their
// picture, a document that loads nothing but its pictures; and the languages it has pages for.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "WidgetKit/Host/Gallery/GalleryLocales.h"
#include "WidgetKit/Host/Gallery/GalleryPage.h"

namespace {

using widgetkit::GalleryPage;
using widgetkit::GalleryPageLink;
using widgetkit::GalleryPicture;

// Builds a picture that is the same in every test but for its id, caption and links. The size of
// 364 by 170 is what link regions are clipped to, and the widget URL is set unless a test resets
// it.
GalleryPicture picture(std::string caseId, std::string caption,
                       std::vector<widgetkit::ReplyLink> links = {}) {
    return GalleryPicture{std::move(caseId), std::move(caption),
                          "medium",          "dark",
                          "full-color",      "img/en/medium-a.png",
                          {364, 170},        "vexlamac://open/health",
                          std::move(links),  {}};
}

// Renders the pictures as the English page among two languages; "index.html" is the current one,
// which decides the link that is marked.
std::string page(std::vector<GalleryPicture> pictures) {
    const std::vector<GalleryPageLink> pages{{"index.html", "English"}, {"index.de.html", "de"}};
    return widgetkit::galleryHTML(GalleryPage{"Gallery", "en", "index.html", std::move(pictures)}, pages);
}

// Moves on by one character after each match, so overlapping matches would count too.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(GalleryPage, EscapesEveryMarkupCharacter) {
    // Both kinds of quote are replaced as well, because the same function's output has to hold
    // inside attribute values.
    EXPECT_EQ(widgetkit::htmlEscaped(R"(<a href="x">Tom & Jerry's</a>)"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
    // Bytes outside ASCII pass through unchanged; only the five markup characters are replaced.
    EXPECT_EQ(widgetkit::htmlEscaped("Données · 312,4 Go"), "Données · 312,4 Go");
    EXPECT_EQ(widgetkit::htmlEscaped(""), "");
}

TEST(GalleryPage, LinksOnlyToURLsThatOpenSomething) {
    struct Case {
        const char* url;
        bool linkable;
    };
    // The scheme is compared without regard to case, must begin with a letter and must be present.
    // Spaces and control characters refuse the whole URL instead of being trimmed, since a browser
    // would drop them and find the script scheme after all.
    for (const Case& c : std::vector<Case>{
             {"vexlamac://clean", true},
             {"vexlamac://open/health", true},
             {"https://example.org/a?b=c&d", true},
             {"mailto:someone@example.org", true},
             {"javascript:alert(1)", false},
             {"JavaScript:alert(1)", false},
             {"vbscript:msgbox", false},
             {"data:text/html,<script>x</script>", false},
             {"file:///etc/passwd", false},
             {" javascript:alert(1)", false},   // a browser strips the space
             {"java\tscript:alert(1)", false},  // and the tab
             {"vexlamac://clean\n", false},
             {"no scheme", false},
             {"relative/path", false},
             {":nothing", false},
             {"1a:b", false},
             {"", false},
         }) {
        EXPECT_EQ(widgetkit::linkableURL(c.url), c.linkable) << c.url;
    }
}

TEST(GalleryPage, CaptionsAndIdsAreEscapedAndScriptURLsLeftOut) {
    // The id tries to break out of an attribute and the caption brings its own tags, so both
    // places where text enters the page are covered.
    const std::string html =
        page({picture("a\"><script>x</script>", "<b>bold</b> & 'quoted'",
                      {{{10, 10, 40, 20}, "javascript:alert(1)"}, {{20, 20, 40, 20}, "vexlamac://clean"}})});
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;bold&lt;/b&gt; &amp; &#39;quoted&#39;"), std::string::npos);
    EXPECT_EQ(html.find("javascript:"), std::string::npos);
    // Of the two links only the second becomes a region; the refused one leaves no empty element
    // behind.
    EXPECT_EQ(occurrences(html, R"(class="link")"), 1U);
    EXPECT_NE(html.find(R"(href="vexlamac://clean")"), std::string::npos);
}

// A picture's alternative text is what a screen reader meets in it, escaped; without, its caption.
TEST(GalleryPage, APictureIsDescribedByWhatItReadsOut) {
    GalleryPicture described = picture("a", "Good score");
    // The parts are joined with ", " in their order and escaped, quotes included, as the result
    // stands in an attribute.
    described.readOut = {"87", "Good", "Vexla", R"(<b>312 GB</b> "free" & more)", "Clean"};
    const std::string html = page({described, picture("b", "Empty")});
    EXPECT_NE(
        html.find(R"(alt="87, Good, Vexla, &lt;b&gt;312 GB&lt;/b&gt; &quot;free&quot; &amp; more, Clean")"),
        std::string::npos)
        << html;
    // Nothing was read out for this picture, so the caption is used, followed by family, scheme
    // and rendering mode; "full-color" is worded as "full colour".
    EXPECT_NE(html.find(R"(alt="Empty · medium, dark, full colour")"), std::string::npos) << html;
    EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST(GalleryPage, LinkRegionsStayOnTheirPicture) {
    // A region is clipped to the picture's 364 by 170, and one with nothing left is dropped.
    struct Case {
        widgetkit::ReplyRect rect;
        std::optional<std::string> style;  // absent: no link at all
    };
    // Numbers are rounded to three decimals, so 294.6257 becomes 294.626. The region at (-10, -5)
    // loses what lies outside: 30 - 10 = 20 wide and 20 - 5 = 15 high. The one at (350, 160) keeps
    // 364 - 350 = 14 by 170 - 160 = 10, and the one at x 400 starts past the right edge.
    for (const Case& c : std::vector<Case>{
             {{294.6257, 104.625, 53.374, 22.5}, "left:294.626px;top:104.625px;width:53.374px;height:22.5px"},
             {{-10, -5, 30, 20}, "left:0px;top:0px;width:20px;height:15px"},
             {{350, 160, 40, 40}, "left:350px;top:160px;width:14px;height:10px"},
             {{400, 10, 20, 20}, std::nullopt},
             {{10, 10, 0, 20}, std::nullopt},
             {{10, 10, -20, 20}, std::nullopt},
         }) {
        const std::string html = page({picture("a", "A", {{c.rect, "vexlamac://clean"}})});
        if (c.style) {
            EXPECT_NE(html.find("style=\"" + *c.style + "\""), std::string::npos) << *c.style << "\n" << html;
        } else {
            EXPECT_EQ(html.find(R"(class="link")"), std::string::npos) << c.rect.x;
        }
    }
}

TEST(GalleryPage, LoadsNothingButItsPicturesAndGroupsThemByCase) {
    GalleryPicture withoutURL = picture("b", "B");
    withoutURL.widgetURL.reset();
    // The second picture of "a" comes last on purpose, so grouping has to bring it forward to the
    // first.
    const std::string html = page({picture("a", "A"), picture("b", "B"), withoutURL, picture("a", "A")});
    // These strings may be searched for in the whole page because the pictures used here link only
    // to vexlamac URLs.
    for (const char* foreign : {"<script", "<link", "http:", "https:", "@import", "url("}) {
        EXPECT_EQ(html.find(foreign), std::string::npos) << foreign;
    }
    // There is one section for each case id, but a figure for each picture, even where two are
    // alike.
    EXPECT_EQ(occurrences(html, "<section"), 2U);
    EXPECT_EQ(occurrences(html, "<figure"), 4U);
    EXPECT_LT(html.find(R"(id="case-a")"), html.find(R"(id="case-b")"));
    // Both pictures of case a come before the first of case b.
    EXPECT_LT(html.rfind(R"(data-case="a")"), html.find(R"(data-case="b")"));
    // Three of the four pictures have a widget URL; the one that was reset gets no link.
    EXPECT_EQ(occurrences(html, R"(class="widget-url" href="vexlamac://open/health")"), 3U);
    // The page's own file name picks the entry marked as current; the other language is a plain
    // link.
    EXPECT_NE(html.find(R"(<a href="index.html" aria-current="page">English</a>)"), std::string::npos);
    EXPECT_NE(html.find(R"(<a href="index.de.html">de</a>)"), std::string::npos);
}

TEST(GalleryLocales, EnglishFirstThenEveryUsableCatalogueOnce) {
    // Names that are empty or hidden, contain a colon or space, or mean the untranslated locale
    // are left out. The rest keep their order after the built-in English, whose language is the
    // empty string.
    const std::vector<widgetkit::GalleryLocale> locales = widgetkit::galleryLocales(
        {"de", "en", "en@pseudo", "en-pseudo", "a:b", ".hidden", "C", "POSIX", "", "x y", "pt_BR.UTF-8"});
    std::vector<std::string> languages;
    std::vector<std::string> pages;
    std::vector<std::string> folders;
    for (const widgetkit::GalleryLocale& locale : locales) {
        languages.push_back(locale.language);
        pages.push_back(locale.pageFile);
        folders.push_back(locale.imageFolder);
    }
    EXPECT_EQ(languages, (std::vector<std::string>{"", "de", "en", "en@pseudo", "en-pseudo", "pt_BR.UTF-8"}));
    // "@" and "." become "-" in file names, so "en@pseudo" and "en-pseudo" collide and the later
    // one gets "-2". "en" gets it too, because the built-in English already holds "img/en", and
    // page and folder share one suffix.
    EXPECT_EQ(pages, (std::vector<std::string>{"index.html", "index.de.html", "index.en-2.html",
                                               "index.en-pseudo.html", "index.en-pseudo-2.html",
                                               "index.pt_BR-UTF-8.html"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"img/en", "img/de", "img/en-2", "img/en-pseudo",
                                                 "img/en-pseudo-2", "img/pt_BR-UTF-8"}));
}

// Keeps an unset variable apart from an empty one, and copies the value so that later changes to
// the environment do not affect it.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

TEST(GalleryLocales, TheExtensionsLanguageIsSetAndTheEnvironmentPutBack) {
    // Messages in C, as under a bare environment.
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    std::setlocale(LC_MESSAGES, "C");
    ::setenv("LANGUAGE", "sv", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    {
        // The inner scope matters: the environment is put back when this object is destroyed, and
        // the checks after the brace depend on that.
        widgetkit::ExtensionLanguage language;
        language.use("de");
        EXPECT_EQ(variable("LANGUAGE"), "de");
        // gettext would ignore LANGUAGE under C.
        EXPECT_EQ(variable("LC_MESSAGES"), "C.UTF-8");
        // LC_ALL was unset and must stay so, as it would override LC_MESSAGES.
        EXPECT_EQ(variable("LC_ALL"), std::nullopt);
        language.use("");
        // The empty language means the untranslated text, requested as "C" so that the earlier
        // "sv" does not show through.
        EXPECT_EQ(variable("LANGUAGE"), "C");
    }
    EXPECT_EQ(variable("LANGUAGE"), "sv");
    // A variable that was unset before is unset again, not left empty.
    EXPECT_EQ(variable("LC_MESSAGES"), std::nullopt);

    ::setenv("LC_ALL", "C", 1);
    {
        widgetkit::ExtensionLanguage language;
        language.use("fr");
        // LC_ALL outranks LC_MESSAGES, so when it says C it is the one that has to change for
        // LANGUAGE to count.
        EXPECT_EQ(variable("LC_ALL"), "C.UTF-8");
    }
    EXPECT_EQ(variable("LC_ALL"), "C");
    ::unsetenv("LC_ALL");
    ::unsetenv("LANGUAGE");
    // Restores the process's own message locale, which the tests after this one share.
    std::setlocale(LC_MESSAGES, messages.c_str());
}

}  // namespace
