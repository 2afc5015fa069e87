// Which shared libraries a command loads, in the host and in the extension it starts, as the dynamic
// loader reports them (LD_DEBUG=files): commands that draw nothing pay for no drawing library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"

namespace vexla {
namespace {

// The libraries the loader opened, by file name, for each process of the command in the order they
// started (the host first, then its extension). The loader writes each process's report to a file
// of its own, opened as the process starts: the extension's standard error is the host's relay,
// which keeps only so many lines.
std::vector<std::set<std::string>> loadedLibraries(const std::vector<std::string>& arguments) {
    const TemporaryFolder home("library-loading");
    const TemporaryFolder reports("library-loading-reports");
    hardening::ProgramOptions options;
    options.environment.push_back("LD_DEBUG=files");
    options.environment.push_back("LD_DEBUG_OUTPUT=" + (reports.path() / "loader").string());
    options.environment.push_back("HOME=" + home.path().string());
    std::vector<std::string> argv{VEXLA_WIDGET_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    (void)hardening::runProgram(argv, options);
    // loader.<pid>, in the order of their process ids.
    std::vector<std::pair<long, std::filesystem::path>> files;
    for (const auto& entry : std::filesystem::directory_iterator(reports.path())) {
        files.emplace_back(std::stol(entry.path().extension().string().substr(1)), entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::set<std::string>> processes;
    const std::regex opened(R"(^\s*\d+:\s+file=(\S+) \[0\];\s+generating link map)");
    for (const auto& [pid, file] : files) {
        std::set<std::string>& libraries = processes.emplace_back();
        std::ifstream report(file);
        for (std::string line; std::getline(report, line);) {
            if (std::smatch match; std::regex_search(line, match, opened)) {
                const std::string path = match[1];
                libraries.insert(path.substr(path.rfind('/') + 1));
            }
        }
    }
    return processes;
}

std::vector<std::string> matching(const std::set<std::string>& libraries, const std::regex& pattern) {
    std::vector<std::string> found;
    for (const std::string& library : libraries) {
        if (std::regex_search(library, pattern)) found.push_back(library);
    }
    return found;
}

const std::regex kDrawing("cairo|pango|harfbuzz|fontconfig|freetype|png|pixman|gtk|gdk|ui-drawing");
const std::regex kGLib("glib|gio|gobject");

TEST(LibraryLoading, CommandsThatDrawNothingLoadNoDrawingLibraryInEitherProcess) {
    const struct {
        std::vector<std::string> arguments;
        bool glibAllowed;  // `reload` speaks D-Bus through GIO
    } cases[] = {
        {{"describe"}, false},
        {{"placeholder"}, false},
        {{"snapshot", "--preview"}, false},
        {{"timeline", "--family", "medium"}, false},
        {{"check"}, false},
        {{"reload"}, true},
    };
    for (const auto& command : cases) {
        const std::vector<std::set<std::string>> processes = loadedLibraries(command.arguments);
        SCOPED_TRACE(command.arguments.front());
        ASSERT_FALSE(processes.empty()) << "the loader reported nothing";
        for (const std::set<std::string>& libraries : processes) {
            EXPECT_EQ(matching(libraries, kDrawing), std::vector<std::string>{});
            if (!command.glibAllowed) {
                EXPECT_EQ(matching(libraries, kGLib), std::vector<std::string>{});
            }
        }
    }
}

TEST(LibraryLoading, ARenderLoadsTheDrawingModuleInTheExtensionOnly) {
    const TemporaryFolder out("library-loading-out");
    const std::vector<std::set<std::string>> processes =
        loadedLibraries({"render", "--family", "small", "--out", (out.path() / "small.png").string()});
    ASSERT_EQ(processes.size(), 2U);
    EXPECT_EQ(matching(processes[0], kDrawing), std::vector<std::string>{}) << "the host";
    EXPECT_EQ(processes[1].count("libui-drawing.so"), 1U) << "the extension";
    EXPECT_EQ(matching(processes[1], std::regex("gtk|gdk")), std::vector<std::string>{});
}

}  // namespace
}  // namespace vexla
