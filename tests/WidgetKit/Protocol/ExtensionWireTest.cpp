// The messages on the wire: every request and reply comes through whole, and a reply the host
// cannot take at its word (a value of the wrong type or out of bounds, a picture not as large as it
// says, a check without a single verdict, text that could rewrite the terminal) is refused.
#include "WidgetKit/Protocol/ExtensionWire.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace widgetkit {
namespace {

// A message's JSON and payload, as a reader splits them after the header.
struct Parts {
    // The header gives this text's length in bytes, so the cut needs no search for where the JSON
    // ends.
    std::string json;
    // Whatever follows the JSON. It may hold pixel bytes, a NUL or bytes that are not UTF-8, and
    // is empty when the message carries none.
    std::string payload;
};

// Cuts an encoded message at the place its own header names. With a JSON length of 20, the JSON is
// the 20 bytes after the header and the payload starts at kMessageHeaderSize + 20.
Parts split(const std::string& message) {
    // The header is read alone, from a view of its fixed size, because the other two parts can
    // only be found once its lengths are known. A message shorter than a header gives a shorter
    // view here, not an exception.
    const auto lengths = readMessageHeader(std::string_view(message).substr(0, kMessageHeaderSize));
    // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns
    // void. The check below then leaves before the empty optional is dereferenced, and the caller
    // goes on with two empty strings.
    EXPECT_TRUE(lengths.has_value());
    if (!lengths) return {};
    // The payload runs to the end of the message, so extra bytes after it would show up as a
    // longer payload. A JSON length past the message's end makes the second substr throw
    // std::out_of_range, which fails the test.
    return {message.substr(kMessageHeaderSize, lengths->json),
            message.substr(kMessageHeaderSize + lengths->json)};
}

// Writes an answer, cuts it up and reads it back. The request has to come along because it decides
// which type of reply the decoder looks for: the same JSON read for another request is a fault, as
// the malformed cases below show.
std::variant<ExtensionAnswer, WireFault> roundTrip(const ExtensionRequest& request,
                                                   const ExtensionAnswer& answer) {
    const Parts parts = split(encodedAnswer(answer));
    return decodedAnswer(request, parts.json, parts.payload);
}

// 1,772,444,460 seconds after the start of 1970 is 2026-03-02T09:41:00Z, the moment also written
// in the entry's JSON below. The 123 milliseconds are there so that a wire format which rounds to
// whole seconds fails the comparison.
const foundation::Date kDate = foundation::Date::fromSecondsAndNanoseconds(1'772'444'460, 123'000'000);

// Encodes each request, splits the message and decodes it again, then compares whole values. A new
// member of a request is only guarded here if some case gives it a value other than its default,
// because a member lost on the way comes back as the default.
TEST(ExtensionWire, EveryRequestComesThroughWhole) {
    // Between them the cases use three provider calls, both values of the flags, and each way
    // shown here to name an entry: the provider's, an index, a given record and none. The record
    // with the byte 0xFF has its length spelled out as 13, the count of its characters with that
    // byte as one.
    const ExtensionRequest requests[] = {
        DescribeRequest{},
        ProviderRequest{ProviderCall::placeholder, WidgetFamily::systemSmall, false, ""},
        ProviderRequest{ProviderCall::snapshot, WidgetFamily::systemMedium, true, "HealthWidget"},
        ProviderRequest{ProviderCall::timeline, WidgetFamily::accessoryInline, false, "HealthWidget"},
        RenderRequest{
            "HealthWidget", WidgetFamily::systemMedium, ProviderEntry{ProviderCall::snapshot, true},
            DrawingRequest{
                PictureFormat::svg, 3, {WidgetColorScheme::light, WidgetRenderingMode::accented}, true}},
        RenderRequest{"", WidgetFamily::systemSmall, TimelineIndex{7},
                      DrawingRequest{PictureFormat::pixels, 1.5, {}, false}},
        // A record file's bytes need not be UTF-8.
        RenderRequest{"", WidgetFamily::systemSmall,
                      GivenRecord{std::string("{\"bytes\":\"\xff\"}", 13), "-"},
                      DrawingRequest{PictureFormat::pdf, 2, {}, false}},
        RenderRequest{"", WidgetFamily::systemSmall, EmptyEntry{},
                      DrawingRequest{PictureFormat::none, 1, {}, false}},
        CheckRequest{"HealthWidget", StoredRecordFile{}},
        CheckRequest{"", GivenRecord{"{}", "widget.json"}},
    };
    for (const ExtensionRequest& request : requests) {
        // The index is that of the variant's alternative, not of the case, so all the render
        // requests share one number. The JSON printed by the comparison below tells them apart.
        SCOPED_TRACE(request.index());
        const Parts parts = split(encodedRequest(request));
        const auto decoded = decodedRequest(parts.json, parts.payload);
        // This must be fatal, as std::get on the wrong alternative throws. The fault's text after
        // << is only evaluated when the assertion fails, which is just when the variant holds a
        // WireFault.
        ASSERT_TRUE(std::holds_alternative<ExtensionRequest>(decoded)) << std::get<WireFault>(decoded).what;
        // Comparing the variants compares the alternative first and then its members, so a request
        // that came back as another kind fails too.
        EXPECT_EQ(std::get<ExtensionRequest>(decoded), request) << parts.json;
    }
}

// What a medium widget tells a reader: its name, its texts, and the link with its action.
ReplyAccessibilityElement readerTree() {
    using Role = ReplyAccessibilityRole;
    // The order is role, label, frame, link and children. The second text needs escaping for its
    // quotes and backslash, and has characters of two and four bytes in UTF-8. The fractions .5
    // and .25 are exact in binary, so the frames can be compared with plain equality.
    return {Role::container,
            "Mac Health",
            {0, 0, 364, 170},
            "vexlamac://open/health",
            {{Role::staticText, "87", {38, 60.5, 24, 30}, std::nullopt, {}},
             {Role::staticText, "Grün \"gut\" \\ 😀", {120.25, 20, 80, 20}, std::nullopt, {}},
             {Role::button, "Clean", {280.5, 120, 46, 20}, "vexlamac://clean", {}}}};
}

// The same trip for replies, each paired with a request of the type that would have asked for it.
// Errors are paired too: they must come back with their kind and message whichever request they
// answer.
TEST(ExtensionWire, EveryReplyComesThroughWhole) {
    // The date and the JSON are separate members, so both must survive by themselves. The last
    // member is an optional flag: this entry has false, and the timeline below adds true and no
    // value, which must not be mistaken for each other.
    const ReplyEntry entry{kDate, R"({"date":"2026-03-02T09:41:00.123Z","snapshot":null})", false};
    // The requests can stay at their defaults because only their type matters for reading the
    // reply. In the raw picture, 3 pixels of 4 bytes take 12 bytes of a 16-byte row, and 2 rows
    // make the payload of 32 bytes; the 4 spare bytes in each row must come through as well.
    const std::pair<ExtensionRequest, ExtensionAnswer> answers[] = {
        {DescribeRequest{}, ExtensionReply(DescribeReply{"landlock-abi-7+seccomp"})},
        {ProviderRequest{}, ExtensionReply(ProviderReply{{entry}, std::nullopt})},
        {ProviderRequest{},
         ExtensionReply(ProviderReply{{entry, ReplyEntry{kDate.addingTimeInterval(60), "[1]", true},
                                       ReplyEntry{kDate, "null", std::nullopt}},
                                      TimelineReloadPolicy::after(kDate.addingTimeInterval(900))})},
        {ProviderRequest{}, ExtensionReply(ProviderReply{{}, TimelineReloadPolicy::atEnd()})},
        {ProviderRequest{}, ExtensionReply(ProviderReply{{}, TimelineReloadPolicy::never()})},
        {RenderRequest{}, ExtensionReply(RenderReply{entry,
                                                     "\x89PNG not really",
                                                     std::nullopt,
                                                     "{\"type\":\"root\"}\n",
                                                     {ReplyLink{{0, 0.5, 170, 42.25}, "vexlamac://clean"},
                                                      ReplyLink{{10, 10, 20, 20}, "vexlamac://open/health"}},
                                                     "vexlamac://open",
                                                     readerTree()})},
        {RenderRequest{}, ExtensionReply(RenderReply{entry,
                                                     std::string(2 * 16, '\x7f'),
                                                     PixelDimensions{3, 2, 16},
                                                     std::nullopt,
                                                     {},
                                                     std::nullopt,
                                                     std::nullopt})},
        // An unnamed container with nothing in it: a widget that draws no text.
        {RenderRequest{},
         ExtensionReply(RenderReply{
             entry, "", std::nullopt, std::nullopt, {}, std::nullopt, ReplyAccessibilityElement{}})},
        {CheckRequest{},
         ExtensionReply(CheckReply{{"/home/u/widget.json", "No such file or directory", {}, {}}})},
        {CheckRequest{},
         ExtensionReply(CheckReply{
             {"/home/u/widget.json", {}, "key \"healthScore\": expected an integer, at byte 45", {}}})},
        {CheckRequest{},
         ExtensionReply(CheckReply{{"-", {}, {}, R"({"date":"2026-03-02T09:41:00Z","healthScore":62})"}})},
        {RenderRequest{}, ReplyError{ReplyErrorKind::widgetFailed, "the provider gave no entry"}},
        {DescribeRequest{},
         ReplyError{ReplyErrorKind::requestUnreadable, "the extension cannot read the request"}},
        {CheckRequest{},
         ReplyError{ReplyErrorKind::sandboxRequired, "the sandbox is required but not in force"}},
    };
    for (const auto& [request, answer] : answers) {
        SCOPED_TRACE(request.index());
        // The encoder is given only the answer, while the decoder needs the request too, so a pair
        // with the wrong request would fail here and not in the encoder.
        const auto decoded = roundTrip(request, answer);
        ASSERT_TRUE(std::holds_alternative<ExtensionAnswer>(decoded)) << std::get<WireFault>(decoded).what;
        EXPECT_EQ(std::get<ExtensionAnswer>(decoded), answer);
    }
}

// The byte 0xFF cannot occur in UTF-8, so this reply has no valid JSON form. The encoder then
// writes an error in its place, and the reader gets a well-formed message instead of none or a
// broken one.
TEST(ExtensionWire, AnAnswerThatCannotBeWrittenSaysSo) {
    const ExtensionAnswer answer = ExtensionReply(DescribeReply{"not \xff UTF-8"});
    const auto decoded = roundTrip(DescribeRequest{}, answer);
    // The failure arrives as an answer, not as a WireFault: the message itself is sound and only
    // its content says that something went wrong.
    ASSERT_TRUE(std::holds_alternative<ExtensionAnswer>(decoded));
    EXPECT_EQ(
        std::get<ExtensionAnswer>(decoded),
        ExtensionAnswer(ReplyError{ReplyErrorKind::widgetFailed, "the widget's answer cannot be written"}));
}

// Texts a reply shows the user are made safe for a terminal beyond what the checks refuse.
TEST(ExtensionWire, ShownTextsAreMadeSafeForATerminal) {
    // The raw string leaves the escapes for the JSON parser to turn into characters. U+009B is a
    // C1 control that can begin a terminal sequence in one character, and U+202E reverses the
    // direction of the text after it.
    const auto decoded =
        decodedAnswer(DescribeRequest{}, R"({"error":null,"sandbox":"landlock \u009b31m \u202etxt"})", "");
    // The reply is accepted and its text altered. An accessibility label with the same U+009B is
    // refused instead, so the two paths must not be merged without settling which rule holds.
    ASSERT_TRUE(std::holds_alternative<ExtensionAnswer>(decoded));
    const auto& sandbox =
        std::get<DescribeReply>(std::get<ExtensionReply>(std::get<ExtensionAnswer>(decoded))).sandbox;
    // C2 9B and E2 80 AE are the UTF-8 forms of the two characters. Only their absence is checked,
    // so what the decoder puts in their place is free to change.
    EXPECT_EQ(sandbox.find("\xC2\x9B"), std::string::npos) << sandbox;
    EXPECT_EQ(sandbox.find("\xE2\x80\xAE"), std::string::npos) << sandbox;
}

// Builds a JSON list of entries that are each valid, so that the count is the only thing left to
// refuse. A count of 0 gives "[]", and the comma goes before each entry but the first.
std::string manyEntries(std::size_t count) {
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i)
        list += std::string(i == 0 ? "" : ",") + R"({"date":[0,0],"json":"1","record":null})";
    return list + "]";
}

// One reply to refuse. The JSON and payload are given as already split, without a header, so these
// cases test the reading of the content and not the framing.
struct Malformed {
    const char* what;
    ExtensionRequest request;  // which reply is read
    std::string json;
    std::string payload;
    // Searched for as a substring, which leaves the rest of the message free to change but still
    // tells one refusal from another.
    const char* fault;  // what the refusal says, in part
};

// The date is a pair of seconds and nanoseconds, and "json" is a string that itself holds JSON. As
// the entry is valid, a render case that fails does so for the members put after it.
constexpr std::string_view kEntry = R"({"date":[0,0],"json":"{}","record":null})";

// `members` is a run of complete members without a comma at either end. A case can therefore leave
// one out, as the one without "accessibility" does.
std::string render(const std::string& members) {
    // kEntry is turned into a string first because a string literal and a string_view cannot be
    // joined with +.
    return R"({"error":null,"entry":)" + std::string(kEntry) + "," + members + "}";
}
// The arguments are pasted in as JSON, so "null" means the JSON null. A layout is a string holding
// JSON and must bring its own quotes and escapes.
std::string rendered(const std::string& pixels, const std::string& layout, const std::string& links,
                     const std::string& accessibility = "null") {
    return render(R"("pixels":)" + pixels + R"(,"layout":)" + layout + R"(,"links":)" + links +
                  R"(,"widgetURL":null,"accessibility":)" + accessibility);
}
// A render's reply telling a reader `tree`.
std::string told(const std::string& tree) {
    // Everything but the tree is null or empty, so a fault can only come from the tree.
    return rendered("null", "null", "[]", tree);
}
// The role gets its quotes here, but label, children and url are pasted as they are. A label must
// bring its quotes, which also lets a case pass null for a missing one.
std::string element(const std::string& role, const std::string& label, const std::string& children = "[]",
                    const std::string& url = "null") {
    return R"({"role":")" + role + R"(","label":)" + label + R"(,"frame":[0,0,10,10],"url":)" + url +
           R"(,"children":)" + children + "}";
}
std::string container(const std::string& children) {
    return element("container", R"("Mac Health")", children);
}
// `count` texts side by side in the container.
std::string texts(std::size_t count) {
    // Elements in this list do not include the container around it: container(texts(3)) is a tree
    // of 4 elements.
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) list += (i == 0 ? "" : ",") + element("staticText", R"("a")");
    return list + "]";
}
// A chain of containers `depth` deep.
std::string nested(std::size_t depth) {
    // The innermost level is a text, which counts towards the depth: nested(3) is a container in a
    // container holding a text. The depth must be at least 1, since 0 would wrap around in the
    // subtraction.
    return depth == 1 ? element("staticText", R"("a")") : container("[" + nested(depth - 1) + "]");
}
// Both arguments are pasted as JSON, so a case can pass an object where the list belongs, or null
// for no policy.
std::string provided(const std::string& entries, const std::string& policy) {
    return R"({"error":null,"entries":)" + entries + R"(,"policy":)" + policy + "}";
}
std::string checked(const std::string& check) {
    return R"({"error":null,"check":)" + check + "}";
}

// Limits are passed by as little as possible, and other members kept valid, so the expected text
// names the rule at fault. In the stride cases, 2 pixels need 8 bytes and are given 4, while the
// stride of 72 comes with a payload of just 72 bytes, so that only the excess over one pixel's 4
// bytes can be refused.
TEST(ExtensionWire, RefusesAMalformedReplyOfEachType) {
    // The two nested lists each hold half the allowed elements, which is within bounds for either
    // alone. Together with their two containers and the root they exceed the limit, so the count
    // must run over the whole tree and not start again in each list.
    const Malformed cases[] = {
        // Any reply.
        {"not JSON", DescribeRequest{}, "{\"error\":", "", "not JSON"},
        {"not an object", DescribeRequest{}, "[]", "", "not an object"},
        {"no error member", DescribeRequest{}, R"({"sandbox":""})", "", "no \"error\""},
        {"an error that is no text", DescribeRequest{}, R"({"error":7})", "", "not a string"},
        {"an error that steers the terminal", RenderRequest{}, R"({"error":"\u001b]0;owned\u0007"})", "",
         "control character"},
        {"an unknown kind of error", DescribeRequest{}, R"({"error":"x","errorKind":"sneaky"})", "",
         "unknown kind of error"},
        // Describe.
        {"no sandbox", DescribeRequest{}, R"({"error":null})", "", "no \"sandbox\""},
        {"a sandbox of another type", DescribeRequest{}, R"({"error":null,"sandbox":7})", "", "not a string"},
        {"a sandbox that is too long", DescribeRequest{},
         R"({"error":null,"sandbox":")" + std::string(kMaximumReplyText + 1, 'a') + "\"}", "", "too long"},
        {"a payload a description has no place for", DescribeRequest{}, R"({"error":null,"sandbox":""})",
         "png", "a picture that was not asked for"},
        // Provider.
        {"entries that are no list", ProviderRequest{}, provided("{}", "null"), "", "not an array"},
        {"too many entries", ProviderRequest{}, provided(manyEntries(kMaximumReplyEntries + 1), "null"), "",
         "too many elements"},
        {"an entry that is no object", ProviderRequest{}, provided("[1]", "null"), "", "not an object"},
        {"an entry without a date", ProviderRequest{}, provided(R"([{"json":"1","record":null}])", "null"),
         "", "no \"date\""},
        {"a date of nanoseconds out of range", ProviderRequest{},
         provided(R"([{"date":[0,1000000000],"json":"1","record":null}])", "null"), "", "is not a date"},
        {"an entry that is not JSON", ProviderRequest{},
         provided(R"([{"date":[0,0],"json":"{oops","record":null}])", "null"), "", "an entry is not JSON"},
        {"an entry of two JSON values", ProviderRequest{},
         provided(R"([{"date":[0,0],"json":"1 2","record":null}])", "null"), "", "an entry is not JSON"},
        {"a record flag that is no boolean", ProviderRequest{},
         provided(R"([{"date":[0,0],"json":"1","record":"yes"}])", "null"), "", "not a boolean"},
        {"an unknown reload policy", ProviderRequest{}, provided("[]", R"({"kind":"soon","date":null})"), "",
         "unknown reload policy"},
        {"a reload date that is none", ProviderRequest{}, provided("[]", R"({"kind":"after","date":null})"),
         "", "the reload date is not a date"},
        // Render.
        {"no entry", RenderRequest{},
         R"({"error":null,"pixels":null,"layout":null,"links":[],"widgetURL":null})", "", "no \"entry\""},
        {"pixels of no width", RenderRequest{},
         rendered(R"({"width":0,"height":1,"stride":4})", "null", "[]"), "", "size is not one"},
        {"pixels too large to hold", RenderRequest{},
         rendered(R"({"width":100000,"height":100000,"stride":400000})", "null", "[]"), "",
         "size is not one"},
        {"a stride that does not hold the width", RenderRequest{},
         rendered(R"({"width":2,"height":1,"stride":4})", "null", "[]"), "xxxx", "size is not one"},
        {"a stride far past the width", RenderRequest{},
         rendered(R"({"width":1,"height":1,"stride":72})", "null", "[]"), std::string(72, 'x'),
         "size is not one"},
        {"a picture not as large as it says", RenderRequest{},
         rendered(R"({"width":170,"height":170,"stride":680})", "null", "[]"), "0123456789",
         "not as large as it says"},
        {"a layout that is not JSON", RenderRequest{}, rendered("null", R"("{\"type\":")", "[]"), "",
         "the layout is not JSON"},
        {"too many links", RenderRequest{},
         rendered(
             "null", "null",
             "[" +
                 [] {
                     std::string links;
                     // The <= is deliberate: it makes one link more than the limit. With < the
                     // list would be at its bound and the case would test nothing.
                     for (std::size_t i = 0; i <= kMaximumReplyLinks; ++i) {
                         links +=
                             std::string(i == 0 ? "" : ",") + R"({"rect":[0,0,1,1],"url":"vexlamac://a"})";
                     }
                     return links;
                 }() +
                 "]"),
         "", "too many elements"},
        {"a rectangle of three numbers", RenderRequest{},
         rendered("null", "null", R"([{"rect":[0,0,1],"url":"vexlamac://a"}])"), "", "not four numbers"},
        {"a rectangle of a string", RenderRequest{},
         rendered("null", "null", R"([{"rect":[0,0,1,"x"],"url":"vexlamac://a"}])"), "",
         "not a finite number"},
        {"a URL that steers the terminal", RenderRequest{},
         rendered("null", "null", R"([{"rect":[0,0,1,1],"url":"vexlamac://\u001b[2J"}])"), "",
         "control character"},
        {"no accessibility member", RenderRequest{},
         render(R"("pixels":null,"layout":null,"links":[],"widgetURL":null)"), "", "no \"accessibility\""},
        {"too many accessibility elements", RenderRequest{},
         told(container(texts(kMaximumAccessibilityElements))), "", "too many elements"},
        {"too many elements spread over nested lists", RenderRequest{},
         told(container("[" + container(texts(kMaximumAccessibilityElements / 2)) + "," +
                        container(texts(kMaximumAccessibilityElements / 2)) + "]")),
         "", "too many elements"},
        {"an accessibility tree too deep", RenderRequest{}, told(nested(kMaximumAccessibilityDepth + 1)), "",
         "nested too deeply"},
        {"a label that steers the terminal", RenderRequest{},
         told(container("[" + element("staticText", R"("87\u001b]0;owned\u0007")") + "]")), "",
         "control character"},
        {"a label with a C1 control", RenderRequest{},
         told(container("[" + element("staticText", R"("87\u009b31m")") + "]")), "", "control character"},
        {"a label that is too long", RenderRequest{},
         told(container(
             "[" + element("staticText", "\"" + std::string(kMaximumAccessibilityLabel + 1, 'a') + "\"") +
             "]")),
         "", "too long"},
        {"a text without a label", RenderRequest{},
         told(container("[" + element("staticText", "null") + "]")), "", "without a label"},
        {"an unknown role", RenderRequest{}, told(container("[" + element("slider", R"("a")") + "]")), "",
         "unknown accessibility role"},
        {"a tree whose root is a text", RenderRequest{}, told(element("staticText", R"("a")")), "",
         "not the widget's container"},
        {"a frame of three numbers", RenderRequest{},
         told(R"({"role":"container","label":null,"frame":[0,0,1],"url":null,"children":[]})"), "",
         "an element's frame is not four numbers"},
        {"children that are no list", RenderRequest{}, told(container("{}")), "", "not an array"},
        // Check.
        {"no verdict", CheckRequest{},
         checked(R"({"file":"f","readFailure":null,"fault":null,"record":null})"), "", "no single verdict"},
        {"two verdicts", CheckRequest{},
         checked(R"({"file":"f","readFailure":"gone","fault":"bad","record":null})"), "",
         "no single verdict"},
        {"a record that is a list", CheckRequest{},
         checked(R"({"file":"f","readFailure":null,"fault":null,"record":"[1,2]"})"), "",
         "not a JSON object"},
        {"a record cut short", CheckRequest{},
         checked(R"({"file":"f","readFailure":null,"fault":null,"record":"{\"a\":"})"), "",
         "not a JSON object"},
        {"a file name that steers the terminal", CheckRequest{},
         checked(R"({"file":"f\u001b[2J","readFailure":"gone","fault":null,"record":null})"), "",
         "control character"},
        {"a file name of another type", CheckRequest{},
         checked(R"({"file":7,"readFailure":"gone","fault":null,"record":null})"), "", "not a string"},
        {"no file", CheckRequest{}, checked(R"({"readFailure":"gone","fault":null,"record":null})"), "",
         "no \"file\""},
        {"a check that is no object", CheckRequest{}, checked(R"("yes")"), "", "not an object"},
        {"a reply to another request", CheckRequest{}, R"({"error":null,"sandbox":""})", "", "no \"check\""},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = decodedAnswer(c.request, c.json, c.payload);
        // A reply wrongly accepted ends the whole test here, because the line below could not read
        // a fault from it. Cases after it in the table then do not run.
        ASSERT_TRUE(std::holds_alternative<WireFault>(decoded));
        // Matching the text matters as much as the refusal: without it, a case broken by a typing
        // slip in its JSON would still pass, refused as "not JSON".
        EXPECT_NE(std::get<WireFault>(decoded).what.find(c.fault), std::string::npos)
            << std::get<WireFault>(decoded).what;
    }
}

// A tree at its bounds is taken: as many elements as allowed, nested as deeply as allowed.
TEST(ExtensionWire, TakesAnAccessibilityTreeAtItsBounds) {
    // The root is an element too, so one less than the limit inside it makes exactly the limit.
    // The refusals above use one more text and one more level, which pins both bounds from either
    // side.
    for (const std::string& tree :
         {container(texts(kMaximumAccessibilityElements - 1)), nested(kMaximumAccessibilityDepth)}) {
        const auto decoded = decodedAnswer(RenderRequest{}, told(tree), "");
        ASSERT_TRUE(std::holds_alternative<ExtensionAnswer>(decoded)) << std::get<WireFault>(decoded).what;
    }
}

// The counterpart for what the extension reads. No request type is given to the decoder, since a
// request names its own kind in the JSON, unlike a reply.
TEST(ExtensionWire, RefusesAMalformedRequest) {
    // A valid drawing with its member name, for the cases whose fault lies in the entry source.
    // The two literals join into one string with nothing between them.
    const std::string drawing = R"("drawing":{"format":"png","scale":2,"appearance":)"
                                R"({"colorScheme":"dark","renderingMode":"fullColor"},"layout":false})";
    // `entry` is only the member's value, but `drawn` is the whole member with its name. That is
    // how the case without a drawing can put another member in its place.
    const auto renderOf = [&](const std::string& entry, const std::string& drawn) {
        return R"({"kind":"render","widget":"","family":"systemSmall","entry":)" + entry + "," + drawn + "}";
    };
    const struct {
        const char* what;
        std::string json;
        std::string payload;
        // Some faults share a text: an unknown family is reported as an unknown request, and a
        // negative index as an unknown entry source. Giving either a message of its own means
        // changing the case here.
        const char* fault;
    } cases[] = {
        {"an unknown request", R"({"kind":"erase"})", "", "an unknown request"},
        {"an unknown family",
         R"({"kind":"provider","call":"timeline","family":"systemHuge","preview":false,"widget":""})", "",
         "an unknown request"},
        {"an unknown entry source", renderOf(R"({"source":"elsewhere"})", drawing), "",
         "an unknown entry source"},
        {"a negative index", renderOf(R"({"source":"timelineEntry","index":-1})", drawing), "",
         "an unknown entry source"},
        {"a scale of nothing",
         renderOf(
             R"({"source":"empty"})",
             R"("drawing":{"format":"png","scale":0,"appearance":{"colorScheme":"dark","renderingMode":"fullColor"},"layout":false})"),
         "", "an unknown drawing"},
        {"an unknown format",
         renderOf(
             R"({"source":"empty"})",
             R"("drawing":{"format":"gif","scale":2,"appearance":{"colorScheme":"dark","renderingMode":"fullColor"},"layout":false})"),
         "", "an unknown drawing"},
        {"no drawing", renderOf(R"({"source":"empty"})", R"("layout":false)"), "", "no \"drawing\""},
        {"bytes a description has no place for", R"({"kind":"describe"})", "x", "no place for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The payload counts as well as the JSON: the describe request is well-formed and is
        // refused only for the one byte that comes with it.
        const auto decoded = decodedRequest(c.json, c.payload);
        ASSERT_TRUE(std::holds_alternative<WireFault>(decoded));
        EXPECT_NE(std::get<WireFault>(decoded).what.find(c.fault), std::string::npos)
            << std::get<WireFault>(decoded).what;
    }
}

}  // namespace
}  // namespace widgetkit
