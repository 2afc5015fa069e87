// The host's side of the extension process: whatever a compromised extension sends, the host
// refuses it with a message, reaps the child and stays unharmed.
#include <cstdlib>
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "WidgetKit/Host/ExtensionProcess.h"

namespace {

struct HostileCase {
    const char* reply;
    const char* message;  // what the failure says, in part
};

class HostileReplyTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileReplyTest, IsRefusedAndTheSessionEnds) {
    const HostileCase& c = GetParam();
    ASSERT_EQ(::setenv("HOSTILE_REPLY", c.reply, 1), 0);
    auto session = widgetkit::startChildExtension("vexla-widget", false, VEXLA_HOSTILE_EXTENSION);
    widgetkit::ExtensionRequest request;
    request.kind = widgetkit::ExtensionRequest::Kind::render;
    request.drawing = widgetkit::DrawingRequest{};

    const widgetkit::ExtensionResult first = session->ask(request);
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(first)) << c.reply;
    const std::string message = std::get<widgetkit::ExtensionFailure>(first).message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.reply << ": " << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos);

    // The session is over: a second request fails at once, and the child is gone.
    const widgetkit::ExtensionResult second = session->ask(request);
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(second));
    session.reset();
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left behind";
    ::unsetenv("HOSTILE_REPLY");
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileReplyTest,
                         ::testing::Values(HostileCase{"truncated", "ended without answering"},
                                           HostileCase{"oversized", "larger than allowed"},
                                           HostileCase{"lying-pixels", "not as large as it says"},
                                           HostileCase{"huge-pixels", "size is not one"},
                                           HostileCase{"wrong-types", "broke the protocol"},
                                           HostileCase{"entry-not-json", "an entry is not JSON"},
                                           HostileCase{"terminal-escape", "control character"},
                                           HostileCase{"garbage", "not JSON"},
                                           HostileCase{"crash", "ended without answering (Killed)"},
                                           HostileCase{"exit", "exit status 3"}),
                         [](const auto& test) {
                             std::string name = test.param.reply;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

TEST(ExtensionProcessTest, TheExtensionsOwnFailureIsItsMessageAndTheSessionGoesOn) {
    ASSERT_EQ(::setenv("HOSTILE_REPLY", "honest-error", 1), 0);
    auto session = widgetkit::startChildExtension("vexla-widget", false, VEXLA_HOSTILE_EXTENSION);
    const widgetkit::ExtensionResult result = session->ask(widgetkit::ExtensionRequest{});
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(result));
    EXPECT_EQ(std::get<widgetkit::ExtensionFailure>(result).message, "the provider gave no entry");
    ::unsetenv("HOSTILE_REPLY");
}

TEST(ExtensionProcessTest, AnExtensionThatCannotStartIsAFailureNotACrash) {
    auto session = widgetkit::startChildExtension("vexla-widget", false, "/nonexistent/extension");
    const widgetkit::ExtensionResult result = session->ask(widgetkit::ExtensionRequest{});
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(result));
}

}  // namespace
