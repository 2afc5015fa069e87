// `gallery` through the built vexla-widget: a page for English and one for every catalogue beside
// the binary, each with its pictures beside it, the files written all or none, usage errors (2) and
// runtime errors (1). What a browser makes of the pages is tests/gallery's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// The build defines the macro as the path of the program under test; catalogues() also looks for
// the locale folder beside it.
const std::string kBinary = VEXLA_WIDGET_BINARY;

// The program's own path goes first, as argv[0], followed by the arguments. A run may take up to
// 120000 ms, which is two minutes.
hardening::ChildResult host(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{kBinary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    hardening::ProgramOptions options;
    options.timeout = std::chrono::milliseconds(120000);
    options.environment = host_process::hostEnvironment();
    return hardening::runProgram(argv, options);
}

// The catalogues the build put beside the binary.
std::set<std::string> catalogues() {
    std::set<std::string> languages;
    std::error_code error;
    // With the error_code overload a missing locale folder gives an empty range instead of an
    // exception. The set is then empty and the page test expects the English page alone.
    for (const auto& entry : fs::directory_iterator(fs::path(kBinary).parent_path() / "locale", error)) {
        if (fs::is_regular_file(entry.path() / "LC_MESSAGES" / "vexla-widget.mo")) {
            // The language is the name of the folder that holds LC_MESSAGES:
            // locale/de/LC_MESSAGES/vexla-widget.mo would add "de".
            languages.insert(entry.path().filename().string());
        }
    }
    return languages;
}

// Only text closed by a newline counts as a line: "a\nb" gives just "a". A last path printed
// without its newline would make the page count come out short.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            result.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return result;
}

// Finds only img tags that have src as their first attribute, and returns the paths as the page
// spells them, in page order and with repeats kept.
std::vector<std::string> pictureSources(const std::string& html) {
    std::vector<std::string> sources;
    const std::regex source(R"re(<img src="([^"]+)")re");
    for (auto match = std::sregex_iterator(html.begin(), html.end(), source); match != std::sregex_iterator();
         ++match) {
        sources.push_back((*match)[1]);
    }
    return sources;
}

TEST(GalleryCommand, MisuseIsAUsageErrorAndMakesNothing) {
    TemporaryFolder folder("vexla-gallery");
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{"gallery"}, "gallery needs --out-dir DIR"},
             {{"gallery", "--out-dir", ""}, "gallery needs --out-dir DIR"},
             {{"gallery", "--out-dir", (folder.path() / "out").string(), "--kind", "nope"}, "nope"},
             {{"gallery", "--out-dir", (folder.path() / "out").string(), "--scale", "2"}, "--scale"},
         }) {
        const hardening::ChildResult result = host(c.arguments);
        EXPECT_TRUE(result.exitedWith(2)) << c.message << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    // The last two cases name a folder that could be made, so this shows that the arguments are
    // refused before anything is created.
    EXPECT_FALSE(fs::exists(folder.path() / "out"));
}

TEST(GalleryCommand, AFolderThatCannotBeMadeIsARuntimeError) {
    TemporaryFolder folder("vexla-gallery");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program starts. A regular file cannot have a folder inside it, so making "file/out" must
    // fail.
    std::ofstream(folder.path() / "file") << "not a folder";
    const hardening::ChildResult result =
        host({"gallery", "--out-dir", (folder.path() / "file" / "out").string()});
    EXPECT_TRUE(result.exitedWith(1)) << result.err;
    EXPECT_NE(result.err.find("cannot make the folder"), std::string::npos) << result.err;
}

TEST(GalleryCommand, WritesAPagePerLanguageWithItsPicturesAllOrNone) {
    TemporaryFolder folder("vexla-gallery");
    const fs::path out = folder.path() / "gallery";

    // 1. One page for English and one for every catalogue, each printed, each with its pictures.
    const hardening::ChildResult made = host({"gallery", "--out-dir", out.string()});
    ASSERT_TRUE(made.exitedWith(0)) << made.err;
    const std::vector<std::string> pages = lines(made.out);
    // Fatal on a mismatch, because front() below needs at least one page.
    ASSERT_EQ(pages.size(), 1 + catalogues().size()) << made.out;
    EXPECT_EQ(pages.front(), (out / "index.html").string());
    std::set<std::string> everyPicture;
    for (const std::string& page : pages) {
        const std::string html = host_process::fileContents(page);
        // The inner loop includes the page itself, so each page must link to all of them, its own
        // name included. Links are bare file names because the pages share one folder.
        for (const std::string& other : pages) {
            EXPECT_NE(html.find("href=\"" + fs::path(other).filename().string() + "\""), std::string::npos)
                << page << " does not link to " << other;
        }
        const std::vector<std::string> sources = pictureSources(html);
        EXPECT_FALSE(sources.empty()) << page;
        for (const std::string& source : sources) {
            // The set spans all pages, so insert() reports a picture repeated within a page as
            // well as one shared by two languages.
            EXPECT_TRUE(everyPicture.insert(source).second) << source << " is shown twice";
            EXPECT_TRUE(host_process::fileContents(out / source).starts_with("\x89PNG")) << source;
        }
    }

    // 2. A picture that cannot be written (a folder stands in its place): nothing is replaced, and
    //    nothing is left behind beside the targets.
    std::ofstream(out / "index.html", std::ios::trunc) << "the page before";
    const fs::path blocked = out / *everyPicture.rbegin();
    fs::remove(blocked);
    fs::create_directory(blocked);
    // Taken after the folder has been put in the picture's place, so the later comparison shows
    // only what the failed run added or removed.
    std::set<fs::path> before;
    for (const auto& entry : fs::recursive_directory_iterator(out)) before.insert(entry.path());
    const hardening::ChildResult failed = host({"gallery", "--out-dir", out.string()});
    EXPECT_TRUE(failed.exitedWith(1)) << failed.err;
    EXPECT_NE(failed.err.find("cannot write"), std::string::npos) << failed.err;
    // The path sets cannot show changed contents, so the marker is read back as well.
    EXPECT_EQ(host_process::fileContents(out / "index.html"), "the page before");
    std::set<fs::path> after;
    for (const auto& entry : fs::recursive_directory_iterator(out)) after.insert(entry.path());
    EXPECT_EQ(after, before);
}

}  // namespace
