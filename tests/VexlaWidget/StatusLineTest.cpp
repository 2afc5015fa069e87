// A pass's status line says why it shows the empty state as `check` would: the folder that is
// missing, or the widget's own file's first fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Support/ThrowawayUser.h"
#include "VexlaShared/WidgetSnapshot.h"

namespace {

namespace fs = std::filesystem;

TEST(StatusLine, NamesWhyTheWidgetShowsTheEmptyStateAsCheckDoes) {
    const hardening::ThrowawayUser user;
    if (!user.available()) GTEST_SKIP() << "needs root to run the host as a throwaway user";
    const std::string binary = user.install(VEXLA_WIDGET_BINARY).string();
    const fs::path file = vexla::WidgetSnapshot::file(user.home());
    const fs::path pictures = user.scratch() / "pictures";
    fs::create_directories(pictures);
    fs::permissions(pictures, fs::perms::all);

    // No folder yet: the folder is named.
    auto run = user.run({binary, "run", "--once", "--out-dir", pictures.string()});
    ASSERT_TRUE(run.exitedWith(0)) << run.err;
    EXPECT_NE(run.err.find("the empty state ('" + file.parent_path().string() + "' does not exist)"),
              std::string::npos)
        << run.err;

    // A file that is no snapshot: its first fault, in check's words.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << R"({"healthScore":"high"})";
    user.ownHome();
    const auto checked = user.run({binary, "check"});
    const std::size_t at = checked.out.find("fault: ");
    ASSERT_NE(at, std::string::npos) << checked.out;
    const std::string fault = checked.out.substr(at + 7, checked.out.find('\n', at) - at - 7);
    run = user.run({binary, "run", "--once", "--out-dir", pictures.string()});
    ASSERT_TRUE(run.exitedWith(0)) << run.err;
    EXPECT_NE(run.err.find("the empty state ('" + file.string() + "' is not a snapshot: " + fault + ")"),
              std::string::npos)
        << run.err;
}

}  // namespace
