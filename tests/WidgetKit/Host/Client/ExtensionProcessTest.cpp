// The host's side of the extension process: whatever a compromised extension sends, the host
// refuses it with a message, reaps the child and stays unharmed.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/PictureSamples.h"
#include "Support/TemporaryFolder.h"
#include "UI/Renderer.h"
#include "WidgetKit/Host/Client/ExtensionProcess.h"
#include "WidgetKit/Host/Client/ReplyChecks.h"

namespace {

// Drives real child processes and judges them by what ask returns, a RenderReply or an
// ExtensionFailure. The environment is the script: HOSTILE_REPLY picks how the child misbehaves,
// and with "given" HOSTILE_JSON and a file named by HOSTILE_PAYLOAD carry the reply itself. The
// variables are process-wide, so a test sets them before it starts its session and clears them at
// its end. Two tables of cases feed the parameterised tests, the second through checkedSession,
// which adds the checks of links, pictures and accessibility; the single tests after them look at
// error texts, leftover processes and the log.
struct HostileCase {
    const char* reply;
    const char* message;  // what the failure says, in part
};

// Holds no state of its own: the test body sets up environment and child for each case, so cases
// share nothing but the process they run in.
class HostileReplyTest : public ::testing::TestWithParam<HostileCase> {};

// A child can only inherit what the environment holds when it is spawned, so HOSTILE_REPLY is set
// before the session starts.
TEST_P(HostileReplyTest, IsRefusedAndTheSessionEnds) {
    const HostileCase& c = GetParam();
    ASSERT_EQ(::setenv("HOSTILE_REPLY", c.reply, 1), 0);
    auto session = widgetkit::startChildExtension("vexla-widget", false, VEXLA_HOSTILE_EXTENSION);
    const widgetkit::RenderRequest request;

    const auto first = session->ask(request);
    // An assertion rather than an expectation, since std::get on the other alternative would throw
    // in the next statement.
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(first)) << c.reply;
    const std::string message = std::get<widgetkit::ExtensionFailure>(first).message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.reply << ": " << message;
    // The message may quote what the child sent, and it ends up in a terminal, so no escape byte
    // may survive in it, whichever case is running.
    EXPECT_EQ(message.find('\x1b'), std::string::npos);

    // The session is over: a second request fails at once, and the child is gone.
    const auto second = session->ask(request);
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(second));
    session.reset();
    // With no children at all waitpid gives -1; a child still running gives 0 and an unreaped one
    // its process id, so both kinds of leftover fail here. It asks about every child of the test
    // process, which is why the session has to be destroyed first and no other test may leave a
    // child behind.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left behind";
    ::unsetenv("HOSTILE_REPLY");
}

// Messages are matched as substrings, so a row should quote enough to be told from its neighbours:
// "not JSON" for garbage would also match the text expected for entry-not-json. The last two rows
// tell a child ended by a signal, named in parentheses, from one that left with an exit status.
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
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name, so "lying-pixels" is listed as "lying_pixels";
                             // the value put into HOSTILE_REPLY keeps its hyphen.
                             std::string name = test.param.reply;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

// Replies that are well-formed on the wire but not what the host asked for or may show: links of
// schemes the widget does not declare, pictures that are not what they claim.
std::string replyJSON(const std::string& links, const std::string& widgetURL,
                      const std::string& accessibility) {
    // The arguments are pasted in as they are, so each has to be a complete JSON value: null, an
    // array, or a string with its own quotes. The error is null, which makes this a reply and not
    // a reported failure, and a picture's bytes travel apart from it in the payload file.
    return R"({"error":null,"entry":{"date":[0,0],"json":"{}","record":null},)"
           R"("pixels":null,"layout":null,"links":)" +
           links + R"(,"widgetURL":)" + widgetURL + R"(,"accessibility":)" + accessibility + "}";
}

// A small widget's picture at scale 1 as the drawing back end writes it: 170 × 170 pixels.
std::string drawn(ui::OutputFormat format) {
    // Without commands the list draws nothing, but its size still fixes the picture: 170 points at
    // scale 1 give 170 pixels each way, matching the scale the checked test asks for.
    ui::DisplayList list;
    list.size = {170, 170};
    std::string bytes;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed drawing is
    // recorded and whatever was written so far is still returned.
    EXPECT_TRUE(ui::writeRendering(
        list, ui::RenderOptions{.scale = 1}, format, [&bytes](std::span<const unsigned char> chunk) {
            // The writer hands over the picture in pieces; appending with an explicit length keeps
            // the zero bytes that binary formats contain.
            bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return true;
        }));
    return bytes;
}

// Wraps the body in a root that declares both the SVG and the xlink namespace, so that an
// xlink:href in a case is well-formed and the case is refused for its content, not for an unbound
// prefix.
std::string svg(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><svg xmlns="http://www.w3.org/2000/svg" )"
           R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="170pt" height="170pt">)" +
           body + "</svg>\n";
}

// One reply and the verdict on it. The defaults describe a harmless reply without links, picture
// or accessibility tree, so a case states just what differs. Designated initialisers must follow
// the order of declaration, hence message before accessibility in the rows that use them.
struct CheckedCase {
    const char* name;
    widgetkit::PictureFormat format;
    std::string links = "[]";
    std::string widgetURL = "null";
    // A positional row that writes {} here gets an empty std::function, not this default, so the
    // test has to check it before calling it.
    std::function<std::string()> payload = [] { return std::string(); };
    const char* message = nullptr;       // what the failure says, in part; null: the reply is taken
    std::string accessibility = "null";  // what the reply tells a screen reader
};

// Stateless as well; the files and the session live in the test body, where their order of
// destruction matters.
class CheckedReplyTest : public ::testing::TestWithParam<CheckedCase> {};

// The case's picture goes to a file and its JSON into the environment, the child sends both back,
// and checkedSession judges them. A null message means the reply must come through; otherwise the
// failure has to name the reason, and the session must be finished.
TEST_P(CheckedReplyTest, IsRefusedUnlessTheHostCanCheckIt) {
    const CheckedCase& c = GetParam();
    // Declared before the session, so it is destroyed after it and the payload file is there for
    // as long as the child may read it.
    const TemporaryFolder folder("hostile-reply");
    const std::string payloadFile = (folder.path() / "payload").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child starts. Binary mode keeps the bytes exact, and the test of c.payload avoids calling an
    // empty function, which would throw.
    std::ofstream(payloadFile, std::ios::binary) << (c.payload ? c.payload() : std::string());
    const std::string json = replyJSON(c.links, c.widgetURL, c.accessibility);
    ASSERT_EQ(::setenv("HOSTILE_REPLY", "given", 1), 0);
    ASSERT_EQ(::setenv("HOSTILE_JSON", json.c_str(), 1), 0);
    ASSERT_EQ(::setenv("HOSTILE_PAYLOAD", payloadFile.c_str(), 1), 0);
    // The list holds the schemes the widget declares; links, the widget URL and accessibility
    // actions are all measured against it.
    auto session = widgetkit::checkedSession(
        widgetkit::startChildExtension("vexla-widget", false, VEXLA_HOSTILE_EXTENSION), {"vexlamac"});
    widgetkit::RenderRequest request;
    // Format and scale have to agree with what the case's payload was drawn for, or an honest
    // picture would be refused for its size.
    request.drawing.format = c.format;
    request.drawing.scale = 1;

    const auto first = session->ask(request);
    // The failure streamed after this assertion is only read when the assertion fails, which is
    // when the variant holds one.
    if (c.message == nullptr) {
        ASSERT_TRUE(std::holds_alternative<widgetkit::RenderReply>(first))
            << std::get<widgetkit::ExtensionFailure>(first).message;
    } else {
        ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(first));
        const std::string message = std::get<widgetkit::ExtensionFailure>(first).message;
        // Two parts are looked for: the general verdict that the protocol was broken, and the
        // case's own reason, so that a refusal for some other cause does not count as a pass.
        EXPECT_NE(message.find("broke the protocol"), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Nothing of the reply is believed from here on, and the extension is gone.
        ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(session->ask(request)));
        // Asked before the session is destroyed: a refused reply must already have ended and
        // reaped the child. After an accepted reply the child may live on, so that branch leaves
        // the question to the check after the reset.
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left behind";
    }
    session.reset();
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child was left behind";
    ::unsetenv("HOSTILE_REPLY");
    ::unsetenv("HOSTILE_JSON");
    ::unsetenv("HOSTILE_PAYLOAD");
}

// Cases of this format leave the payload empty, so what they test is the JSON alone.
const auto kNone = widgetkit::PictureFormat::none;
const auto kPNG = widgetkit::PictureFormat::png;
const auto kSVG = widgetkit::PictureFormat::svg;
const auto kPDF = widgetkit::PictureFormat::pdf;

// Gives a JSON array with one link. The rectangle lies well inside the widget, which leaves the
// URL as the thing to refuse; the URL is not escaped, so it must hold no quote or backslash.
std::string link(const std::string& url) {
    return R"([{"rect":[0,0,10,10],"url":")" + url + R"("}])";
}

// A small widget's container (170 × 170 points) holding `children`.
std::string readerTree(const std::string& children) {
    // The children must be a whole JSON array, brackets included. The container itself is
    // acceptable, with a declared scheme and a frame as large as the widget, so that a refusal
    // comes from what is put inside it.
    return R"({"role":"container","label":"Mac Health","frame":[0,0,170,170],"url":"vexlamac://open/health",)"
           R"("children":)" +
           children + "}";
}
std::string text(const std::string& label, const std::string& frame = "[10,10,40,20]") {
    return R"({"role":"staticText","label":")" + label + R"(","frame":)" + frame +
           R"(,"url":null,"children":[]})";
}
// The frame ends at 146 across and 150 down, inside the 170 points of the widget, so only the URL
// can make a button unacceptable.
std::string button(const std::string& url) {
    return R"({"role":"button","label":"Clean","frame":[100,130,46,20],"url":")" + url +
           R"(","children":[]})";
}
// `count` texts side by side, and a chain of containers `depth` deep.
std::string texts(std::size_t count) {
    // The comma goes before each element but the first: a count of 2 gives [a,a], and 0 gives a
    // valid empty array.
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) list += (i == 0 ? "" : ",") + text("87");
    return list + "]";
}
// Counts levels with the innermost text as one: nested(3) is a container in a container around a
// text. The depth must be at least 1, since the unsigned value would wrap below zero and the
// recursion would not stop there.
std::string nested(std::size_t depth) {
    return depth == 1 ? text("87") : readerTree("[" + nested(depth - 1) + "]");
}

// Limits are passed by one: texts(kMaximumAccessibilityElements) plus the container around them is
// one element too many, and nested goes one level past the greatest depth. Frames get a little
// slack for rounding: [-0.5,150,170.5,20.5] sticks out by half a point at the left and the bottom
// and is taken, while [150,10,40,20] reaches 190 of 170 and is refused. Schemes are compared
// without regard to case. The names become test names, so they use underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Replies, CheckedReplyTest,
    ::testing::Values(
        CheckedCase{"declared_links", kNone, link("vexlamac://clean"), R"("vexlamac://open/health")"},
        CheckedCase{"uppercase_scheme", kNone, link("VEXLAMAC://clean"), R"("VexlaMac://open/health")"},
        CheckedCase{"https_link",
                    kNone,
                    link("https://attacker.example/?stolen=x"),
                    "null",
                    {},
                    "a link to a URL the widget does not declare"},
        CheckedCase{"file_link", kNone, link("file:///home/u/.ssh/id_rsa"), "null", {}, "does not declare"},
        CheckedCase{"javascript_link", kNone, link("javascript:"), "null", {}, "does not declare"},
        CheckedCase{"widget_url_of_another_scheme",
                    kNone,
                    "[]",
                    R"("https://attacker.example/")",
                    {},
                    "a widget URL the widget does not declare"},
        CheckedCase{"malformed_link", kNone, link("vexlamac://clean now"), "null", {}, "does not declare"},
        CheckedCase{"png", kPNG, "[]", "null", [] { return drawn(ui::OutputFormat::png); }},
        CheckedCase{"html_as_png", kPNG, "[]", "null",
                    [] { return std::string("<html><script>x</script></html>"); }, "not a PNG"},
        CheckedCase{"png_with_a_bad_crc", kPNG, "[]", "null",
                    [] {
                        std::string png = drawn(ui::OutputFormat::png);
                        // The closing IEND chunk takes the last 12 bytes and the CRC of the chunk
                        // before it another 4, so the twentieth byte from the end lies in that
                        // chunk's data. Flipping one bit there leaves the layout intact and makes
                        // the stored CRC wrong.
                        png[png.size() - 20] = static_cast<char>(png[png.size() - 20] ^ 0x40);
                        return png;
                    },
                    "CRC is wrong"},
        CheckedCase{"png_of_another_size", kPNG, "[]", "null",
                    [] {
                        ui::DisplayList list;
                        // One row taller than asked: a PNG valid in itself, so just the comparison
                        // with the request can refuse it.
                        list.size = {170, 171};
                        std::string bytes;
                        (void)ui::writeRendering(list, ui::RenderOptions{.scale = 1}, ui::OutputFormat::png,
                                                 [&bytes](std::span<const unsigned char> chunk) {
                                                     bytes.append(reinterpret_cast<const char*>(chunk.data()),
                                                                  chunk.size());
                                                     return true;
                                                 });
                        return bytes;
                    },
                    "not of the size asked"},
        CheckedCase{"png_with_trailing_data", kPNG, "[]", "null",
                    [] { return drawn(ui::OutputFormat::png) + "<script>"; }, "goes on after its end"},
        CheckedCase{"svg", kSVG, "[]", "null", [] { return drawn(ui::OutputFormat::svg); }},
        CheckedCase{"svg_with_a_script", kSVG, "[]", "null", [] { return svg("<script>alert(1)</script>"); },
                    "<script>"},
        CheckedCase{"svg_with_onload", kSVG, "[]", "null",
                    [] { return svg(R"S(<rect width="1" height="1" onload="alert(1)"/>)S"); },
                    "event handler"},
        CheckedCase{"svg_with_a_foreign_object", kSVG, "[]", "null",
                    [] { return svg("<foreignObject><p>x</p></foreignObject>"); }, "<foreignObject>"},
        CheckedCase{"svg_with_an_external_href", kSVG, "[]", "null",
                    [] { return svg(R"(<image xlink:href="https://attacker.example/p.png"/>)"); },
                    "refers to something outside it"},
        CheckedCase{"pdf", kPDF, "[]", "null", [] { return drawn(ui::OutputFormat::pdf); }},
        CheckedCase{"pdf_with_javascript", kPDF, "[]", "null",
                    [] {
                        // References count the bodies from 1, so 2 0 R is the second string, the
                        // object that holds the script.
                        return testing_support::pdfOf({"<< /Type /Catalog /Names << /JavaScript 2 0 R >> >>",
                                                       "<< /JS (app.alert(1)) >>"});
                    },
                    "/JavaScript"},
        CheckedCase{"pdf_with_an_open_action", kPDF, "[]", "null",
                    [] {
                        // The action merely goes to a page; the case shows that /OpenAction is
                        // refused as such, whatever it points to.
                        return testing_support::pdfOf(
                            {"<< /Type /Catalog /OpenAction 2 0 R >>", "<< /S /GoTo /D [ 1 0 R /Fit ] >>"});
                    },
                    "/OpenAction"},
        // What a screen reader is told: bounded, inside the widget, its actions the widget's own.
        CheckedCase{.name = "accessibility_tree",
                    .format = kNone,
                    .accessibility = readerTree("[" + text("87") + "," + text("Good") + "," +
                                                button("vexlamac://clean") + "]")},
        CheckedCase{.name = "accessibility_tree_with_rounding_at_the_edge",
                    .format = kNone,
                    .accessibility = readerTree("[" + text("87", "[-0.5,150,170.5,20.5]") + "]")},
        CheckedCase{.name = "too_many_accessibility_elements",
                    .format = kNone,
                    .message = "too many elements",
                    .accessibility = readerTree(texts(widgetkit::kMaximumAccessibilityElements))},
        CheckedCase{.name = "accessibility_tree_too_deep",
                    .format = kNone,
                    .message = "nested too deeply",
                    .accessibility = nested(widgetkit::kMaximumAccessibilityDepth + 1)},
        CheckedCase{.name = "accessibility_element_outside_the_widget",
                    .format = kNone,
                    .message = "an accessibility element outside the widget",
                    .accessibility = readerTree("[" + text("87", "[150,10,40,20]") + "]")},
        CheckedCase{.name = "accessibility_element_of_no_size",
                    .format = kNone,
                    .message = "outside the widget",
                    .accessibility = readerTree("[" + text("87", "[10,10,-5,20]") + "]")},
        CheckedCase{.name = "accessibility_action_of_another_scheme",
                    .format = kNone,
                    .message = "an accessibility action to a URL the widget does not declare",
                    .accessibility = readerTree("[" + button("https://attacker.example/") + "]")},
        CheckedCase{.name = "accessibility_label_with_an_escape",
                    .format = kNone,
                    .message = "control character",
                    .accessibility = readerTree("[" + text(R"(87\u001b]0;owned\u0007)") + "]")}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ExtensionProcessTest, TheExtensionsErrorReachesTheUserAsOneSafeLine) {
    ASSERT_EQ(::setenv("HOSTILE_REPLY", "given", 1), 0);
    const std::string json = R"({"error":"evil \u009b31m \u0085 \u202etxt.exe\u2066 \u00e9t\u00e9",)"
                             R"("errorKind":"widgetFailed"})";
    ASSERT_EQ(::setenv("HOSTILE_JSON", json.c_str(), 1), 0);
    auto session = widgetkit::startChildExtension("vexla-widget", false, VEXLA_HOSTILE_EXTENSION);
    const auto result = session->ask(widgetkit::DescribeRequest{});
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(result));
    // The literal is split before "31m" because a hexadecimal escape takes in every hex digit that
    // follows; unsplit, \xBD31 would be read as one number.
    EXPECT_EQ(std::get<widgetkit::ExtensionFailure>(result).message,
              "evil \xEF\xBF\xBD"
              "31m \xEF\xBF\xBD \xEF\xBF\xBDtxt.exe\xEF\xBF\xBD \xC3\xA9t\xC3\xA9");
    ::unsetenv("HOSTILE_REPLY");
    ::unsetenv("HOSTILE_JSON");
}

// The text is compared for equality, not searched, so the host may add nothing of its own to a
// failure the extension reports itself.
TEST(ExtensionProcessTest, TheExtensionsOwnFailureIsItsMessageAndTheSessionGoesOn) {
    ASSERT_EQ(::setenv("HOSTILE_REPLY", "honest-error", 1), 0);
    auto session = widgetkit::startChildExtension("vexla-widget", false, VEXLA_HOSTILE_EXTENSION);
    const auto result = session->ask(widgetkit::DescribeRequest{});
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(result));
    EXPECT_EQ(std::get<widgetkit::ExtensionFailure>(result).message, "the provider gave no entry");
    ::unsetenv("HOSTILE_REPLY");
}

// Starting still hands back a session to ask; the missing program shows up as the failure of the
// first request.
TEST(ExtensionProcessTest, AnExtensionThatCannotStartIsAFailureNotACrash) {
    auto session = widgetkit::startChildExtension("vexla-widget", false, "/nonexistent/extension");
    const auto result = session->ask(widgetkit::DescribeRequest{});
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(result));
}
// Whether a process is gone, or a zombie no one has reaped yet, within two seconds.
bool endsSoon(pid_t pid) {
    // Up to 200 looks with 10 ms between them make the two seconds. The process is a child of the
    // extension, not of the test, so waitpid cannot be used on it and /proc is read instead.
    for (int tries = 0; tries < 200; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // No stat file or nothing to read from it means that the process no longer exists.
        if (!std::getline(stat, line)) return true;
        // The line reads "pid (name) state ...", and the name may itself hold spaces and
        // parentheses. Searching from the end finds the one that closes it: in "7 (a) b) Z 1" the
        // state is the Z after the second.
        const std::size_t close = line.rfind(')');
        // A zombie counts as ended, for it runs no more code; when it disappears depends on
        // whoever inherits orphans on this system.
        if (close != std::string::npos && line.compare(close + 1, 3, " Z ") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The extension starts a process of its own and reports its id through the error message, the one
// channel by which the test can learn it.
TEST(ExtensionProcessTest, WhatTheExtensionStartedEndsWithItsSession) {
    ASSERT_EQ(::setenv("HOSTILE_REPLY", "leave-child", 1), 0);
    auto session = widgetkit::startChildExtension("vexla-widget", false, VEXLA_HOSTILE_EXTENSION);
    const auto result = session->ask(widgetkit::DescribeRequest{});
    ::unsetenv("HOSTILE_REPLY");
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(result));
    const std::string message = std::get<widgetkit::ExtensionFailure>(result).message;
    ASSERT_TRUE(message.starts_with("child ")) << message;
    // "child " is six characters long, so "child 4711" gives 4711.
    const pid_t child = std::stoi(message.substr(6));
    // In a session and process group of its own, not the host's.
    EXPECT_EQ(::getsid(child), ::getpgid(child));
    // An argument of 0 means the caller, here the host. These questions come before the reset
    // because they need a process that still exists.
    EXPECT_NE(::getsid(child), ::getsid(0));
    // Destroying the session is what has to end the grandchild too; ending the direct child alone
    // would leave it running.
    session.reset();
    EXPECT_TRUE(endsSoon(child)) << "the extension's child outlived its session";
}

TEST(ExtensionProcessTest, TheExtensionsMessagesReachTheHostCleanedAndBounded) {
    ASSERT_EQ(::setenv("HOSTILE_REPLY", "stderr-flood", 1), 0);
    // Declared before the session because the callback refers to it and may be called for as long
    // as the session lives.
    std::vector<std::string> lines;
    auto session = widgetkit::startChildExtension(
        *widgetkit::ExtensionProgram::named(VEXLA_HOSTILE_EXTENSION), "vexla-widget", false,
        [&lines](std::string_view line) { lines.emplace_back(line); });
    // The flood is far more than the pipe holds: the host reads it while it waits for the reply.
    const auto result = session->ask(widgetkit::DescribeRequest{});
    ::unsetenv("HOSTILE_REPLY");
    ASSERT_TRUE(std::holds_alternative<widgetkit::ExtensionFailure>(result));
    EXPECT_EQ(std::get<widgetkit::ExtensionFailure>(result).message, "the provider gave no entry");
    // Ended before the lines are examined, so that the log has had its chance to relay what was
    // left, the count of dropped lines included.
    session.reset();
    ASSERT_FALSE(lines.empty());
    // The four extra lines leave room for the allowance that grows back while the flood is being
    // read and for the line with the count.
    EXPECT_LE(lines.size(), static_cast<std::size_t>(widgetkit::ExtensionLog::kBurstLines) + 4);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of("\x1b\x07"), std::string::npos) << line;
    // The count must come last: a flood that ends in silence still has to tell the user that
    // something was left out.
    EXPECT_NE(lines.back().find("dropped"), std::string::npos) << lines.back();
}

}  // namespace
