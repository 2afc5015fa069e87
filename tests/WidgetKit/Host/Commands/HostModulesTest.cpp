// The commands that need a module, run from a copy of the program without its module folder: each
// ends with a runtime error that names the module it could not load, having done nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/HostProcess.h"
#include "Support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(HostModules, AMissingModuleIsARuntimeErrorThatNamesIt) {
    const TemporaryFolder prefix("host-modules-test");
    fs::create_directories(prefix.path() / "bin");
    const fs::path binary = prefix.path() / "bin" / "vexla-widget";
    fs::copy_file(VEXLA_WIDGET_BINARY, binary);
    const fs::path pictures = prefix.path() / "pictures";

    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"show"}, "vexla-widget: cannot load the desktop module: "},
        {{"run", "--out-dir", pictures.string()}, "vexla-widget: cannot load the desktop module: "},
        {{"reload"}, "vexla-widget: cannot load the session module: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::vector<std::string> argv{binary.string()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        hardening::ProgramOptions options;
        options.environment = host_process::hostEnvironment();
        options.timeout = 30s;
        const hardening::ChildResult result = hardening::runProgram(argv, options);
        EXPECT_TRUE(result.exitedWith(1)) << result.err;
        EXPECT_EQ(result.err.rfind(c.message, 0), 0U) << result.err;
        EXPECT_NE(result.err.find("lib/vexla-widget/"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(fs::exists(pictures));
}

}  // namespace
