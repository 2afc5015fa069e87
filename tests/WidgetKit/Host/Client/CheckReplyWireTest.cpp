// A check's request and reply on the wire: what the extension says comes through whole, and a reply
// the host cannot take at its word (no single verdict, a record that is no JSON object, text that
// could rewrite the terminal) is refused.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "WidgetKit/Host/Client/ReplyMessage.h"
#include "WidgetKit/Protocol/ExtensionWire.h"

namespace widgetkit {
namespace {

// Each check sets exactly one of read failure, fault and record, and all fields are compared after
// the round trip, so an unset one must come back unset too.
TEST(CheckReplyWire, EveryVerdictComesThroughWhole) {
    const RecordCheck checks[] = {
        {"/home/u/widget.json", "No such file or directory", {}, {}},
        {"/home/u/widget.json", {}, "key \"healthScore\": expected an integer, at byte 45", {}},
        {"-", {}, {}, R"({"date":"2026-03-02T09:41:00Z","healthScore":62})"},
    };
    for (const RecordCheck& check : checks) {
        ExtensionReply reply;
        reply.check = check;
        const ExtensionResult result = decodedReplyMessage(encodedReply(reply));
        // The message is evaluated only when the assertion fails; reading the failure out of a
        // successful result would throw.
        ASSERT_TRUE(std::holds_alternative<ExtensionReply>(result))
            << std::get<ExtensionFailure>(result).message;
        const auto& decoded = std::get<ExtensionReply>(result).check;
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->file, check.file);
        EXPECT_EQ(decoded->readFailure, check.readFailure);
        EXPECT_EQ(decoded->fault, check.fault);
        EXPECT_EQ(decoded->record, check.record);
    }
    // Replies to other requests hold none, with or without the member.
    const ExtensionResult plain = decodedReplyMessage(encodedReply(ExtensionReply{}));
    ASSERT_TRUE(std::holds_alternative<ExtensionReply>(plain));
    EXPECT_FALSE(std::get<ExtensionReply>(plain).check.has_value());
}

// The cases cover no verdict, two at once, records that are an array or cut short, a control
// character, a wrong type, a missing member and a check that is no object.
TEST(CheckReplyWire, RefusesAVerdictItCannotTrust) {
    // Everything ahead of the check is well formed, so a refusal can only come from the check
    // appended to it.
    const std::string before =
        R"({"error":null,"sandbox":"","entries":[],"policy":null,"pixels":null,"layout":null,"links":[],)"
        R"("widgetURL":null,"check":)";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"file":"f","readFailure":null,"fault":null,"record":null})", "no single verdict"},
        {R"({"file":"f","readFailure":"gone","fault":"bad","record":null})", "no single verdict"},
        {R"({"file":"f","readFailure":null,"fault":null,"record":"[1,2]"})", "not a JSON object"},
        {R"({"file":"f","readFailure":null,"fault":null,"record":"{\"a\":"})", "not a JSON object"},
        {R"({"file":"f\u001b[2J","readFailure":"gone","fault":null,"record":null})", "control character"},
        {R"({"file":7,"readFailure":"gone","fault":null,"record":null})", "not a string"},
        {R"({"readFailure":"gone","fault":null,"record":null})", "no \"file\""},
        {R"("yes")", "not an object"},
    };
    for (const auto& [check, reason] : cases) {
        SCOPED_TRACE(check);
        const auto reply = decodedReply(before + check + "}", "");
        ASSERT_TRUE(std::holds_alternative<WireFault>(reply));
        // The reason is matched as a part of the fault's text, which shows that the reply was
        // refused for the intended cause and not for another.
        EXPECT_NE(std::get<WireFault>(reply).what.find(reason), std::string::npos)
            << std::get<WireFault>(reply).what;
    }
}

// The first pass asks for the stored record and carries no bytes; the second changes the same
// request to bring its own record, named "-".
TEST(CheckReplyWire, RequestsNameTheRecordOrTheWidgetsOwnFile) {
    ExtensionRequest request;
    request.kind = ExtensionRequest::Kind::check;
    request.widgetKind = "Widget";
    request.source.kind = EntrySource::Kind::storedRecord;
    for (const bool given : {false, true}) {
        if (given) {
            request.source.kind = EntrySource::Kind::record;
            request.source.recordName = "-";
            // The byte 0xff never occurs in valid UTF-8, so this record survives only if its bytes
            // travel untouched. The length of 13 counts every byte between the outer quotes.
            request.source.record = std::string("{\"bytes\":\"\xff\"}", 13);
        }
        const std::string message = encodedRequest(request);
        // A message is a header of fixed size, then the JSON, then the raw bytes; the header's
        // JSON length says where to split the rest.
        const auto lengths = readMessageHeader(std::string_view(message).substr(0, kMessageHeaderSize));
        ASSERT_TRUE(lengths.has_value());
        // The views point into message, which must stay alive and unchanged until decoding is
        // done.
        const std::string_view body = std::string_view(message).substr(kMessageHeaderSize);
        const auto decoded = decodedRequest(body.substr(0, lengths->json), body.substr(lengths->json));
        ASSERT_TRUE(std::holds_alternative<ExtensionRequest>(decoded));
        const ExtensionRequest& received = std::get<ExtensionRequest>(decoded);
        EXPECT_EQ(received.kind, ExtensionRequest::Kind::check);
        EXPECT_EQ(received.source.kind, request.source.kind);
        EXPECT_EQ(received.source.record, request.source.record);
        EXPECT_EQ(received.source.recordName, request.source.recordName);
    }
}

}  // namespace
}  // namespace widgetkit
