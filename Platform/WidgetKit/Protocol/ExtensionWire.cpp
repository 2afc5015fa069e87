/*
 * Turns the requests and answers that pass between host and extension into bytes and back: a
 * header with two lengths, a JSON object, then a raw payload. Each type lists its members once in
 * a `Wire` specialization, and writeFields and readFields both walk that list, so the two
 * directions cannot drift apart. Codecs write single values and, when reading, check type and
 * bounds; they share one Reader, which keeps the first fault and the payload. A reply carries no
 * type name, so decodedAnswer needs the very request it answers to know what to read.
 */
#include "WidgetKit/Protocol/ExtensionWire.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include <simdjson.h>

#include "Foundation/JSONText.h"
#include "Foundation/JSONWriter.h"
#include "Foundation/TerminalText.h"
#include "Foundation/Unreachable.h"

namespace widgetkit {

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// Each request's reply is the reply variant's alternative at the request's own index.
template <std::size_t... I>
constexpr bool repliesLineUp(std::index_sequence<I...> /*indices*/) {
    // The fold over `&&` compares the pairs index by index, so a single pair out of place makes
    // the whole result false.
    return (std::is_same_v<typename std::variant_alternative_t<I, ExtensionRequest>::Reply,
                           std::variant_alternative_t<I, ExtensionReply>> &&
            ...);
}
// The sizes are compared as well because repliesLineUp walks only the request's indices: an extra
// reply at the end would go unnoticed. decodedAnswer uses request.index() to choose the reply
// type, so reordering one variant alone must stop the build.
static_assert(std::variant_size_v<ExtensionRequest> == std::variant_size_v<ExtensionReply>);
static_assert(repliesLineUp(std::make_index_sequence<std::variant_size_v<ExtensionRequest>>()));

// Pairs of a value and its name on the wire, searched from the front in both directions by Named.
// N must equal the number of rows: a spare row would be value-initialized and pair the enumerator
// of value 0 with an empty name.
template <class Value, std::size_t N>
using NameTable = std::array<std::pair<Value, std::string_view>, N>;

// These strings are the protocol, so host and extension must agree on them. A new enumerator needs
// its own row here, or writing it ends in Named's unreachable call.
constexpr NameTable<ProviderCall, 3> kProviderCalls{{
    {ProviderCall::placeholder, "placeholder"},
    {ProviderCall::snapshot, "snapshot"},
    {ProviderCall::timeline, "timeline"},
}};
constexpr NameTable<PictureFormat, 5> kPictureFormats{{
    {PictureFormat::none, "none"},
    {PictureFormat::png, "png"},
    {PictureFormat::svg, "svg"},
    {PictureFormat::pdf, "pdf"},
    {PictureFormat::pixels, "pixels"},
}};
constexpr NameTable<WidgetColorScheme, 2> kColorSchemes{{
    {WidgetColorScheme::light, "light"},
    {WidgetColorScheme::dark, "dark"},
}};
constexpr NameTable<WidgetRenderingMode, 2> kRenderingModes{{
    {WidgetRenderingMode::fullColor, "fullColor"},
    {WidgetRenderingMode::accented, "accented"},
}};
constexpr NameTable<ReplyAccessibilityRole, 3> kAccessibilityRoles{{
    {ReplyAccessibilityRole::staticText, "staticText"},
    {ReplyAccessibilityRole::button, "button"},
    {ReplyAccessibilityRole::container, "container"},
}};
// A message without a kind never reaches this table: Wire<ReplyError> supplies widgetFailed
// through OrAbsent. A kind that is present but not listed here is refused.
constexpr NameTable<ReplyErrorKind, 3> kErrorKinds{{
    {ReplyErrorKind::widgetFailed, "widgetFailed"},
    {ReplyErrorKind::requestUnreadable, "requestUnreadable"},
    {ReplyErrorKind::sandboxRequired, "sandboxRequired"},
}};
constexpr NameTable<TimelineReloadPolicy::Kind, 3> kPolicyKinds{{
    {TimelineReloadPolicy::Kind::atEnd, "atEnd"},
    {TimelineReloadPolicy::Kind::after, "after"},
    {TimelineReloadPolicy::Kind::never, "never"},
}};

// Writes the lowest byte first, whatever the machine's own order: 300 is 0x12C and becomes 2C 01
// 00 00. The length has to fit in 32 bits, since the cast keeps no more.
void putLength(std::string& to, std::size_t length) {
    const auto value = static_cast<std::uint32_t>(length);
    for (unsigned shift = 0; shift < 32; shift += 8) {
        to.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

// The inverse of putLength. It indexes four bytes without checking the size, so the caller must
// pass at least four; readMessageHeader compares the header's size first.
std::uint32_t getLength(std::string_view from) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i) {
        // The step through unsigned char matters where char is signed: the byte 0x80 would
        // otherwise widen to 0xFFFFFF80 and set all the higher bits of the length.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(from[i])) << (8 * i);
    }
    return value;
}

// Both lengths are measured on the very strings appended below, so the header agrees with what
// follows it. The payload goes in unescaped, which is why it needs a length of its own.
std::string message(const std::string& json, std::string_view payload) {
    std::string bytes = messageHeader({json.size(), payload.size()});
    bytes += json;
    bytes.append(payload);
    return bytes;
}

std::string quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// One JSON value, as an entry and the layout must be.
bool isOneJSONValue(std::string_view text) {
    return !foundation::json_text::firstFault(text).has_value();
}

// A message being written: its JSON, and its payload (a record's bytes, a picture).
struct Writer {
    // Kept apart from the payload because JSON text must be valid Unicode, while a record's bytes
    // or a picture may be anything. The two meet again in message().
    foundation::JSONWriter json;
    std::string payload;
};

// A message being read. The first fault is kept and everything after it skipped, so that a message
// is either wholly understood or refused.
struct Reader {
    // A view of the caller's bytes, which must stay alive while the Reader is used; readFields
    // copies them into the member that takes them.
    std::string_view payload;
    // Set when a type with a Payload member is read. If it is still false at the end of a
    // successful read, payload bytes have no owner and the message is refused.
    bool payloadTaken = false;
    // Each path that gives up on a value sets this first, which is what lets the decoding
    // functions dereference it after an absent result.
    std::optional<WireFault> fault;
    // The accessibility tree being read: its elements so far, and the depth of the one read now.
    std::size_t accessibilityElements = 0;
    // The level of the element being read, the root being 1. AccessibilityChildren raises it
    // around its loop and lowers it afterwards.
    std::size_t accessibilityDepth = 0;

    // A later fault does not replace the first, so the message names the original cause and not
    // something that followed from it.
    void refuse(std::string what) {
        if (!fault) fault = WireFault{std::move(what)};
    }
    // Returning std::nullopt itself lets a codec refuse in one statement, whatever type its
    // optional holds.
    std::nullopt_t refused(std::string what) {
        refuse(std::move(what));
        return std::nullopt;
    }
    std::optional<object> objectOf(const element& value, std::string_view what) {
        object result;
        if (value.get(result) != simdjson::SUCCESS) return refused(std::string(what) + " is not an object");
        return result;
    }
};

// ---- Codecs: how one value is written and read. `read` answers absent, with the fault kept, for a
// value of another type or out of its bounds; `key` names the value in faults.

// A string. Unless `multiline` (an entry's JSON, a layout: line breaks kept, bounded by the message),
// at most `most` bytes and no control character that could rewrite a terminal; `shown` text
// (printed as it is) is also made safe for a terminal.
struct Text {
    bool multiline = false;
    bool shown = false;
    // Counted in bytes of UTF-8, not characters: an accented letter such as é takes two.
    std::size_t most = kMaximumReplyText;
    using Value = std::string;

    void write(Writer& writer, const std::string& value) const { writer.json.string(value); }
    std::optional<std::string> read(Reader& reader, const element& value, std::string_view key) const {
        std::string_view string;
        if (value.get(string) != simdjson::SUCCESS) {
            return reader.refused(std::string(key) + " is not a string");
        }
        // Multiline text skips the length test as well as the control test, so JSONText, which
        // asks for it, compares the size with its own limit.
        if (!multiline) {
            if (string.size() > most) return reader.refused(std::string(key) + " is too long");
            for (const char c : string) {
                // Without the cast, a platform with signed char would see the bytes of any
                // non-ASCII character as negative, hence below 0x20, and refuse ordinary text such
                // as é (0xC3 0xA9).
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    return reader.refused(std::string(key) + " holds a control character");
                }
            }
        }
        // Comes after the refusals above, so for text that is not multiline a control character
        // below 0x20 is a fault and is not quietly rewritten.
        if (shown) return foundation::terminalSafeText(string, kMaximumReplyText);
        return std::string(string);
    }
};

// What a reader speaks: a short text without C0 or C1 controls (U+0080 ... U+009F, which some
// terminals obey as escapes), as a reader's text must be wherever it is shown.
struct Label {
    using Value = std::string;

    void write(Writer& writer, const std::string& value) const { writer.json.string(value); }
    std::optional<std::string> read(Reader& reader, const element& value, std::string_view key) const {
        // Text already settles the type, the length, the C0 controls and DEL, here with the
        // shorter limit for labels; what remains is the two-byte C1 range.
        std::optional<std::string> text =
            Text{false, false, kMaximumAccessibilityLabel}.read(reader, value, key);
        if (!text) return std::nullopt;
        // The parser took only valid UTF-8, where C1 controls are 0xC2 0x80 ... 0xC2 0x9F.
        for (std::size_t i = 0; i + 1 < text->size(); ++i) {
            // No lower bound is needed, because after 0xC2 valid UTF-8 has a byte of 0x80 or more.
            // U+0085 (C2 85) is refused, while U+00A0 (C2 A0) and é (C3 A9) pass. The loop tests i
            // + 1 < size, which also holds for an empty label, where size - 1 would wrap.
            if (static_cast<unsigned char>((*text)[i]) == 0xC2 &&
                static_cast<unsigned char>((*text)[i + 1]) <= 0x9F) {
                return reader.refused(std::string(key) + " holds a control character");
            }
        }
        return text;
    }
};

// A string holding one JSON value (an object, if `object`).
struct JSONText {
    // The whole message for text that is a string but not the JSON wanted; a value of another type
    // gets Text's fault instead.
    std::string_view fault;
    bool object = false;
    // When false, Text's own length limit and ban on control characters apply too, so JSON broken
    // over several lines is refused.
    bool multiline = true;
    using Value = std::string;

    void write(Writer& writer, const std::string& value) const { writer.json.string(value); }
    std::optional<std::string> read(Reader& reader, const element& value, std::string_view key) const {
        std::optional<std::string> text = Text{multiline, false}.read(reader, value, key);
        if (!text) return std::nullopt;
        // The cheap tests run before the full scan. Looking at the first character is enough to
        // demand an object once the text is known to be one JSON value, but it also refuses an
        // object with white space before its brace.
        if (text->size() > kMaximumMessageJSON || (object && !text->starts_with('{')) ||
            !isOneJSONValue(*text)) {
            return reader.refused(std::string(fault));
        }
        return text;
    }
};

// The bounds given must lie within T, since read() casts after comparing in 64 bits. Used for
// indices (std::size_t) and picture sizes (int).
template <class T>
struct Integer {
    std::int64_t least = 0;
    std::int64_t most = std::numeric_limits<std::int64_t>::max();
    std::string_view fault;  // when out of range
    using Value = T;

    void write(Writer& writer, T value) const { writer.json.integer(value); }
    std::optional<T> read(Reader& reader, const element& value, std::string_view key) const {
        std::int64_t number = 0;
        // simdjson keeps integers and fractions apart, so 2.0 is refused here, as is a number too
        // large for a signed 64-bit integer.
        if (value.get(number) != simdjson::SUCCESS) return reader.refused(quoted(key) + " is not an integer");
        if (number < least || number > most) return reader.refused(std::string(fault));
        return static_cast<T>(number);
    }
};

// A finite number, above `above` and at most `most` where they are given.
struct Real {
    std::optional<double> above;
    std::optional<double> most;
    std::string_view fault;  // when out of range
    using Value = double;

    void write(Writer& writer, double value) const { writer.json.number(value); }
    std::optional<double> read(Reader& reader, const element& value, std::string_view key) const {
        double number = 0;
        // An integer is accepted as well, since simdjson converts it: a scale sent as 2 reads as
        // 2.0.
        if (value.get(number) != simdjson::SUCCESS || !std::isfinite(number)) {
            return reader.refused(quoted(key) + " is not a finite number");
        }
        // The lower bound is exclusive and the upper inclusive, and an absent bound is not tested;
        // with neither given, a finite number is all that is asked.
        if ((above && !(number > *above)) || (most && !(number <= *most))) {
            return reader.refused(std::string(fault));
        }
        return number;
    }
};

// Takes only JSON true and false: 0, 1 and the string "true" are faults.
struct Boolean {
    using Value = bool;

    void write(Writer& writer, bool value) const { writer.json.boolean(value); }
    std::optional<bool> read(Reader& reader, const element& value, std::string_view key) const {
        bool flag = false;
        if (value.get(flag) != simdjson::SUCCESS) return reader.refused(quoted(key) + " is not a boolean");
        return flag;
    }
};

// [seconds since 1970, nanoseconds].
struct DateValue {
    // Names the value in the fault in place of the key, giving "an entry's date is not a date".
    std::string_view what;
    using Value = foundation::Date;

    void write(Writer& writer, const foundation::Date& date) const {
        // Two integers keep the nanoseconds exact. As one double, a present-day count of seconds,
        // about 1.7 billion, could only be held in steps of roughly 240 nanoseconds.
        writer.json.beginArray();
        writer.json.integer(date.secondsSince1970());
        writer.json.integer(date.nanosecondsPart());
        writer.json.endArray();
    }
    std::optional<foundation::Date> read(Reader& reader, const element& value,
                                         std::string_view /*key*/) const {
        simdjson::dom::array pair;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        // Exactly two integers are accepted, and the second must be a true fraction of a second,
        // so a whole second cannot hide in the nanoseconds.
        if (value.get(pair) != simdjson::SUCCESS || pair.size() != 2 ||
            pair.at(0).get(seconds) != simdjson::SUCCESS ||
            pair.at(1).get(nanoseconds) != simdjson::SUCCESS || nanoseconds < 0 ||
            nanoseconds > 999'999'999) {
            return reader.refused(std::string(what) + " is not a date");
        }
        // The narrowing is lossless: the largest value let through, 999,999,999, is below the
        // 32-bit limit of 2,147,483,647.
        return foundation::Date::fromSecondsAndNanoseconds(seconds, static_cast<std::int32_t>(nanoseconds));
    }
};

// A value by its name in `table`.
template <class E, std::size_t N>
struct Named {
    // Not owned. The tables are constants of static storage, which lets a Named be part of the
    // constexpr `fields` tuples.
    const NameTable<E, N>* table;
    std::string_view fault;  // for a name not in the table
    using Value = E;

    void write(Writer& writer, E value) const {
        for (const auto& [candidate, name] : *table) {
            if (candidate == value) {
                writer.json.string(name);
                return;
            }
        }
        // Reached only by an enumerator missing from its table, a mistake in this program and not
        // in a message, so it is not reported as a fault.
        foundation::unreachable("a message value without a name");
    }
    std::optional<E> read(Reader& reader, const element& value, std::string_view key) const {
        const std::optional<std::string> text = Text{}.read(reader, value, key);
        if (!text) return std::nullopt;
        for (const auto& [candidate, name] : *table) {
            if (name == *text) return candidate;
        }
        // The fault is a fixed text and does not repeat the name received.
        return reader.refused(std::string(fault));
    }
};

// Like Named, but the names come from name() and widgetFamilyNamed(), so a family is spelt on the
// wire as it is elsewhere and needs no table here.
struct Family {
    std::string_view fault;
    using Value = WidgetFamily;

    void write(Writer& writer, WidgetFamily family) const { writer.json.string(name(family)); }
    std::optional<WidgetFamily> read(Reader& reader, const element& value, std::string_view key) const {
        const std::optional<std::string> text = Text{}.read(reader, value, key);
        if (!text) return std::nullopt;
        if (const std::optional<WidgetFamily> family = widgetFamilyNamed(*text)) return family;
        return reader.refused(std::string(fault));
    }
};

// A value that a message may leave out, `fallback` then.
template <class Codec>
struct OrAbsent {
    Codec codec;
    // Applied by readFields when the key is missing, not by read() below. A key that is present
    // with null is not missing: it goes to the codec, which may refuse it.
    typename Codec::Value fallback;
    using Value = typename Codec::Value;

    void write(Writer& writer, const Value& value) const { codec.write(writer, value); }
    std::optional<Value> read(Reader& reader, const element& value, std::string_view key) const {
        return codec.read(reader, value, key);
    }
};
// Tells readFields at compile time whether a codec has a `fallback` to use; for any other codec a
// missing key is a fault.
template <class T>
inline constexpr bool kMayBeAbsent = false;
template <class Codec>
inline constexpr bool kMayBeAbsent<OrAbsent<Codec>> = true;

// null for absent.
template <class Codec>
struct Optional {
    // Unlike OrAbsent, the key itself must be there: write() puts an explicit null, and readFields
    // refuses a message that leaves the key out.
    Codec codec;
    using Value = std::optional<typename Codec::Value>;

    void write(Writer& writer, const Value& value) const {
        if (value) {
            codec.write(writer, *value);
        } else {
            writer.json.null();
        }
    }
    std::optional<Value> read(Reader& reader, const element& value, std::string_view key) const {
        // Two layers of optional meet here: the outer says whether reading succeeded, the inner
        // whether there is a value. Building the outer in place around an empty inner means "read,
        // and absent"; a plain nullopt would mean "refused".
        if (value.is_null()) return std::optional<Value>(std::in_place, std::nullopt);
        auto read = codec.read(reader, value, key);
        if (!read) return std::nullopt;
        return Value(std::move(*read));
    }
};

// An array of at most `most` values, its length checked before any is read.
template <class Codec>
struct List {
    Codec codec;
    std::size_t most;
    using Value = std::vector<typename Codec::Value>;

    void write(Writer& writer, const Value& values) const {
        writer.json.beginArray();
        for (const auto& value : values) codec.write(writer, value);
        writer.json.endArray();
    }
    std::optional<Value> read(Reader& reader, const element& value, std::string_view key) const {
        simdjson::dom::array array;
        if (value.get(array) != simdjson::SUCCESS) {
            return reader.refused(std::string(key) + " is not an array");
        }
        // Comes before reserve, so the count in a message cannot ask for more room than `most`
        // elements.
        if (array.size() > most) return reader.refused(std::string(key) + " has too many elements");
        Value values;
        values.reserve(array.size());
        for (const element item : array) {
            auto read = codec.read(reader, item, key);
            // One bad element refuses the whole list; there is no partial result.
            if (!read) return std::nullopt;
            values.push_back(std::move(*read));
        }
        return values;
    }
};

// [x, y, width, height]; `what` names it in faults.
struct Rect {
    // The default suits links; an accessibility element's frame passes its own words.
    std::string_view what = "a link's rectangle";
    using Value = ReplyRect;

    void write(Writer& writer, const ReplyRect& rect) const {
        writer.json.beginArray();
        // This order is the format: read() assigns the four numbers by position, so the two must
        // change together.
        for (const double value : {rect.x, rect.y, rect.width, rect.height}) writer.json.number(value);
        writer.json.endArray();
    }
    std::optional<ReplyRect> read(Reader& reader, const element& value, std::string_view /*key*/) const {
        simdjson::dom::array numbers;
        if (value.get(numbers) != simdjson::SUCCESS || numbers.size() != 4) {
            return reader.refused(std::string(what) + " is not four numbers");
        }
        std::array<double, 4> sides{};
        for (std::size_t i = 0; i < 4; ++i) {
            // The size test above keeps at(i) in range. Real without bounds asks only for finite
            // numbers, so a coordinate may be negative or fractional.
            const auto number = Real{}.read(reader, numbers.at(i), what);
            if (!number) return std::nullopt;
            sides.at(i) = *number;
        }
        return ReplyRect{sides[0], sides[1], sides[2], sides[3]};
    }
};

// {"kind", "date": the reload date of an `after` policy, else null}.
struct Policy {
    using Value = TimelineReloadPolicy;

    void write(Writer& writer, const TimelineReloadPolicy& policy) const {
        writer.json.beginObject();
        writer.json.key("kind");
        Named<TimelineReloadPolicy::Kind, 3>{&kPolicyKinds, {}}.write(writer, policy.kind());
        writer.json.key("date");
        // Written for each kind, as null where the policy has no date, because read() demands the
        // key.
        Optional<DateValue>{}.write(writer, policy.date());
        writer.json.endObject();
    }
    std::optional<TimelineReloadPolicy> read(Reader& reader, const element& value,
                                             std::string_view /*key*/) const {
        const auto fields = reader.objectOf(value, "the policy");
        if (!fields) return std::nullopt;
        element kindValue;
        element dateValue;
        if ((*fields)["kind"].get(kindValue) != simdjson::SUCCESS) return reader.refused("no \"kind\"");
        if ((*fields)["date"].get(dateValue) != simdjson::SUCCESS) return reader.refused("no \"date\"");
        const auto kind =
            Named<TimelineReloadPolicy::Kind, 3>{&kPolicyKinds, "an unknown reload policy"}.read(
                reader, kindValue, "kind");
        if (!kind) return std::nullopt;
        // Only `after` looks at the date. The other two kinds need the key to be present but do
        // not read its value.
        switch (*kind) {
            case TimelineReloadPolicy::Kind::after: {
                // A null date fails here with "the reload date is not a date", so an `after`
                // policy cannot exist without one.
                const auto date = DateValue{"the reload date"}.read(reader, dateValue, "date");
                if (!date) return std::nullopt;
                return TimelineReloadPolicy::after(*date);
            }
            case TimelineReloadPolicy::Kind::atEnd:
                return TimelineReloadPolicy::atEnd();
            case TimelineReloadPolicy::Kind::never:
                return TimelineReloadPolicy::never();
        }
        foundation::unreachable("a reload policy without a kind");
    }
};

// ---- Fields: a type's members on the wire, each named once with its codec. A type's `Wire`
// lists them in `fields`; `what` names one in faults; `fault`, where given, is the check a value
// read whole must pass.

template <class Owner, class Member, class Codec>
struct Field {
    std::string_view key;
    // One pointer to member serves both directions: writeFields reads through it and readFields
    // assigns through it.
    Member Owner::*member;
    Codec codec;
};

// Exists for template argument deduction, so that each entry in a `fields` tuple need not spell
// out its owner, member and codec types.
template <class Owner, class Member, class Codec>
constexpr Field<Owner, Member, Codec> field(std::string_view key, Member Owner::*member, Codec codec) {
    return {key, member, codec};
}

// The member that travels as the message's payload, outside the JSON.
template <class Owner>
struct Payload {
    // Has no `key`, and that absence is how writeFields and readFields tell it from a Field. A
    // message can hold one such member at most, since reading hands it the entire payload.
    std::string Owner::*member;
};

// Declared without a definition, so a type lacking a specialization fails to compile. Each has
// `fields`; OneOf also needs `name`, Nested needs `what`, and `fault()` is optional.
template <class T>
struct Wire;

// Writes members into an object the caller has already opened and will close. That lets OneOf put
// its tag, and encodedAnswer its "error", beside the members in the same object.
template <class T>
void writeFields(Writer& writer, const T& value) {
    std::apply(
        [&](const auto&... fields) {
            // A type with an empty tuple, such as EmptyEntry, never calls the lambda; the
            // attribute keeps that from being a warning.
            [[maybe_unused]] const auto writeOne = [&]<class F>(const F& described) {
                if constexpr (requires { described.key; }) {
                    writer.json.key(described.key);
                    described.codec.write(writer, value.*described.member);
                } else {
                    writer.payload.append(value.*described.member);
                }
            };
            (writeOne(fields), ...);
        },
        Wire<T>::fields);
}

// Looks members up by key, so their order in the JSON does not matter and keys not listed in
// `fields` are passed over. The result starts from T's defaults but is returned only if no member
// was refused.
template <class T>
std::optional<T> readFields(Reader& reader, const object& from) {
    T value{};
    std::apply(
        [&](const auto&... fields) {
            [[maybe_unused]] const auto readOne = [&]<class F>(const F& described) {
                // The fold visits the remaining members regardless; this makes each of them a
                // no-op once there is a fault.
                if (reader.fault) return;
                if constexpr (requires { described.key; }) {
                    element member;
                    if (from[described.key].get(member) != simdjson::SUCCESS) {
                        if constexpr (kMayBeAbsent<std::remove_cvref_t<decltype(described.codec)>>) {
                            value.*described.member = described.codec.fallback;
                        } else {
                            reader.refuse("no " + quoted(described.key));
                        }
                        return;
                    }
                    // Nothing to do when the read is absent: the codec has recorded why, and the
                    // test after the loop turns that into an absent result.
                    if (auto read = described.codec.read(reader, member, described.key)) {
                        value.*described.member = std::move(*read);
                    }
                } else {
                    // Copied, so the value outlives the buffer the message arrived in. An empty
                    // payload is accepted and gives an empty string.
                    value.*described.member = std::string(reader.payload);
                    reader.payloadTaken = true;
                }
            };
            (readOne(fields), ...);
        },
        Wire<T>::fields);
    if (reader.fault) return std::nullopt;
    // Runs only when each member has passed its own codec, so a type's fault() can compare members
    // without testing their ranges again.
    if constexpr (requires { Wire<T>::fault(value); }) {
        if (const std::optional<std::string_view> fault = Wire<T>::fault(value)) {
            return reader.refused(std::string(*fault));
        }
    }
    return value;
}

// An object of T's fields.
template <class T>
struct Nested {
    using Value = T;

    void write(Writer& writer, const T& value) const {
        writer.json.beginObject();
        writeFields(writer, value);
        writer.json.endObject();
    }
    std::optional<T> read(Reader& reader, const element& value, std::string_view /*key*/) const {
        const auto fields = reader.objectOf(value, Wire<T>::what);
        if (!fields) return std::nullopt;
        return readFields<T>(reader, *fields);
    }
};

// One of the variant's types: an object of its fields, and its name under `tag`.
template <class Variant>
struct OneOf {
    // Shares the object with the alternative's own members, so none of them may use this key. With
    // the tag "source", a TimelineIndex of 2 becomes {"source": "timelineEntry", "index": 2}.
    std::string_view tag;
    std::string_view fault;  // for a name none of the types has
    using Value = Variant;

    void write(Writer& writer, const Variant& value) const {
        writer.json.beginObject();
        writer.json.key(tag);
        std::visit(
            [&]<class T>(const T& alternative) {
                writer.json.string(Wire<T>::name);
                writeFields(writer, alternative);
            },
            value);
        writer.json.endObject();
    }
    std::optional<Variant> read(Reader& reader, const element& value, std::string_view key) const {
        const auto fields = reader.objectOf(value, key);
        if (!fields) return std::nullopt;
        element tagValue;
        if ((*fields)[tag].get(tagValue) != simdjson::SUCCESS) return reader.refused("no " + quoted(tag));
        const std::optional<std::string> name = Text{}.read(reader, tagValue, tag);
        if (!name) return std::nullopt;
        // The name is known only at run time and the type only at compile time; the index sequence
        // lets readNamed try each alternative in turn.
        return readNamed(reader, *fields, *name, std::make_index_sequence<std::variant_size_v<Variant>>());
    }

  private:
    template <std::size_t... I>
    std::optional<Variant> readNamed(Reader& reader, const object& fields, std::string_view name,
                                     std::index_sequence<I...> /*indices*/) const {
        std::optional<Variant> result;
        bool known = false;
        const auto readOne = [&]<std::size_t Index>(std::integral_constant<std::size_t, Index> /*index*/) {
            using T = std::variant_alternative_t<Index, Variant>;
            // The first match wins, so names must differ within one variant. They may repeat
            // across variants: "provider" names both a request and an entry source.
            if (known || Wire<T>::name != name) return;
            // Set before the members are read, so that a known name with bad members keeps its own
            // fault and is not reported as unknown.
            known = true;
            if (auto read = readFields<T>(reader, fields)) {
                result.emplace(std::in_place_index<Index>, std::move(*read));
            }
        };
        (readOne(std::integral_constant<std::size_t, I>()), ...);
        if (!known) return reader.refused(std::string(fault));
        return result;
    }
};

// An accessibility element's children, bounded before any is read by the elements the tree may
// still hold and by its depth, so that no reply makes the host allocate or recurse past the bounds.
struct AccessibilityChildren {
    using Value = std::vector<ReplyAccessibilityElement>;

    // Only declared here. Wire<ReplyAccessibilityElement> needs this type complete for its
    // `fields`, while the bodies need that specialization, so they follow it.
    void write(Writer& writer, const Value& children) const;
    std::optional<Value> read(Reader& reader, const element& value, std::string_view key) const;
};

// A whole tree: its root, the first element counted.
struct AccessibilityTree {
    using Value = ReplyAccessibilityElement;

    void write(Writer& writer, const ReplyAccessibilityElement& root) const;
    std::optional<ReplyAccessibilityElement> read(Reader& reader, const element& value,
                                                  std::string_view key) const;
};

// ---- The messages' types, in the order they nest.

template <>
struct Wire<WidgetAppearance> {
    static constexpr std::string_view what = "the appearance";
    static constexpr auto fields = std::tuple{
        field("colorScheme", &WidgetAppearance::colorScheme,
              Named<WidgetColorScheme, 2>{&kColorSchemes, "an unknown drawing"}),
        field("renderingMode", &WidgetAppearance::renderingMode,
              Named<WidgetRenderingMode, 2>{&kRenderingModes, "an unknown drawing"}),
    };
};

template <>
struct Wire<DrawingRequest> {
    static constexpr std::string_view what = "drawing";
    // A scale must be above 0 and at most 8: 0 is refused, 0.5 and 8 pass.
    static constexpr auto fields = std::tuple{
        field("format", &DrawingRequest::format,
              Named<PictureFormat, 5>{&kPictureFormats, "an unknown drawing"}),
        field("scale", &DrawingRequest::scale, Real{0.0, 8.0, "an unknown drawing"}),
        field("appearance", &DrawingRequest::appearance, Nested<WidgetAppearance>{}),
        field("layout", &DrawingRequest::layout, Boolean{}),
    };
};

template <>
struct Wire<ProviderEntry> {
    static constexpr std::string_view name = "provider";
    static constexpr auto fields = std::tuple{
        field("call", &ProviderEntry::call,
              Named<ProviderCall, 3>{&kProviderCalls, "an unknown entry source"}),
        field("preview", &ProviderEntry::preview, Boolean{}),
    };
};

template <>
struct Wire<TimelineIndex> {
    static constexpr std::string_view name = "timelineEntry";
    // Only type and sign can be judged here; whether the timeline has such an entry is not known
    // to the wire.
    static constexpr auto fields = std::tuple{
        field("index", &TimelineIndex::index,
              Integer<std::size_t>{0, std::numeric_limits<std::int64_t>::max(), "an unknown entry source"}),
    };
};

template <>
struct Wire<GivenRecord> {
    // A record file's bytes need not be UTF-8: they travel as the payload.
    static constexpr std::string_view name = "record";
    // The name is short text inside the JSON, so one with a control character is refused, while
    // the bytes are taken as they come.
    static constexpr auto fields = std::tuple{
        field("name", &GivenRecord::name, Text{}),
        Payload<GivenRecord>{&GivenRecord::bytes},
    };
};

template <>
struct Wire<EmptyEntry> {
    static constexpr std::string_view name = "empty";
    // No members: std::apply then calls its function with nothing, and the tag alone stands for
    // the value, {"source": "empty"}.
    static constexpr std::tuple<> fields{};
};

template <>
struct Wire<StoredRecordFile> {
    static constexpr std::string_view name = "storedRecord";
    static constexpr std::tuple<> fields{};
};

template <>
struct Wire<DescribeRequest> {
    static constexpr std::string_view name = "describe";
    static constexpr std::tuple<> fields{};
};

template <>
struct Wire<ProviderRequest> {
    static constexpr std::string_view name = "provider";
    // Text sets no least length, so the empty widget name that stands for the bundle's first
    // widget passes.
    static constexpr auto fields = std::tuple{
        field("call", &ProviderRequest::call, Named<ProviderCall, 3>{&kProviderCalls, "an unknown request"}),
        field("family", &ProviderRequest::family, Family{"an unknown request"}),
        field("preview", &ProviderRequest::preview, Boolean{}),
        field("widget", &ProviderRequest::widgetKind, Text{}),
    };
};

template <>
struct Wire<RenderRequest> {
    static constexpr std::string_view name = "render";
    // The entry is an object of its own with its own tag, so its keys cannot clash with the
    // request's. If it is a GivenRecord, the record's bytes become this message's payload.
    static constexpr auto fields = std::tuple{
        field("widget", &RenderRequest::widgetKind, Text{}),
        field("family", &RenderRequest::family, Family{"an unknown request"}),
        field("entry", &RenderRequest::entry, OneOf<EntrySource>{"source", "an unknown entry source"}),
        field("drawing", &RenderRequest::drawing, Nested<DrawingRequest>{}),
    };
};

template <>
struct Wire<CheckRequest> {
    static constexpr std::string_view name = "check";
    static constexpr auto fields = std::tuple{
        field("widget", &CheckRequest::widgetKind, Text{}),
        field("record", &CheckRequest::record, OneOf<RecordSource>{"source", "an unknown entry source"}),
    };
};

template <>
struct Wire<ReplyEntry> {
    static constexpr std::string_view what = "an entry";
    // The entry's JSON travels as a string and not as a nested object, so the host gets the text
    // as the entry wrote it. A null "record" means that the widget's entries carry none, which
    // differs from false.
    static constexpr auto fields = std::tuple{
        field("date", &ReplyEntry::date, DateValue{"an entry's date"}),
        field("json", &ReplyEntry::json, JSONText{"an entry is not JSON"}),
        field("record", &ReplyEntry::showsRecord, Optional<Boolean>{}),
    };
};

template <>
struct Wire<ReplyLink> {
    static constexpr std::string_view what = "a link";
    static constexpr auto fields = std::tuple{
        field("rect", &ReplyLink::rect, Rect{}),
        field("url", &ReplyLink::url, Text{}),
    };
};

template <>
struct Wire<ReplyAccessibilityElement> {
    static constexpr std::string_view what = "an accessibility element";
    // Members are read in this order, so with `children` last a fault in an element's own role,
    // label, frame or URL stops the read before its subtree is entered.
    static constexpr auto fields = std::tuple{
        field("role", &ReplyAccessibilityElement::role,
              Named<ReplyAccessibilityRole, 3>{&kAccessibilityRoles, "an unknown accessibility role"}),
        field("label", &ReplyAccessibilityElement::label, Optional<Label>{}),
        field("frame", &ReplyAccessibilityElement::frame, Rect{"an element's frame"}),
        field("url", &ReplyAccessibilityElement::url, Optional<Text>{}),
        field("children", &ReplyAccessibilityElement::children, AccessibilityChildren{}),
    };
    // A text or a button is read out by its label: one without says nothing.
    static std::optional<std::string_view> fault(const ReplyAccessibilityElement& element) {
        if (element.role != ReplyAccessibilityRole::container && !element.label) {
            return "an accessibility element without a label";
        }
        return std::nullopt;
    }
};

// Recurses through Nested and back to this function. The limits on depth and count are applied on
// reading, not here.
void AccessibilityChildren::write(Writer& writer, const Value& children) const {
    writer.json.beginArray();
    for (const ReplyAccessibilityElement& child : children) {
        Nested<ReplyAccessibilityElement>{}.write(writer, child);
    }
    writer.json.endArray();
}

std::optional<AccessibilityChildren::Value> AccessibilityChildren::read(Reader& reader, const element& value,
                                                                        std::string_view key) const {
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) return reader.refused(std::string(key) + " is not an array");
    Value children;
    // A leaf leaves before the depth test, so an element on the deepest level allowed is fine as
    // long as it has no children.
    if (array.size() == 0) return children;
    // If the limit were 3, the root (1), its children (2) and their children (3) would be read,
    // and any children below those refused.
    if (reader.accessibilityDepth >= kMaximumAccessibilityDepth) {
        return reader.refused("the accessibility tree is nested too deeply");
    }
    // Written as a subtraction from what is left, which cannot wrap because the count grows only
    // after passing this test. With a limit of 10 and 7 elements counted, an array of 4 is
    // refused.
    if (array.size() > kMaximumAccessibilityElements - reader.accessibilityElements) {
        return reader.refused("the accessibility tree has too many elements");
    }
    // The whole array is counted before its first element is read, so deeper arrays are measured
    // against what remains after all their parents' siblings.
    reader.accessibilityElements += array.size();
    ++reader.accessibilityDepth;
    children.reserve(array.size());
    for (const element item : array) {
        auto read = Nested<ReplyAccessibilityElement>{}.read(reader, item, key);
        // The depth is left raised on this path, which does no harm: a fault is set, so no later
        // sibling or member is read.
        if (!read) return std::nullopt;
        children.push_back(std::move(*read));
    }
    --reader.accessibilityDepth;
    return children;
}

void AccessibilityTree::write(Writer& writer, const ReplyAccessibilityElement& root) const {
    Nested<ReplyAccessibilityElement>{}.write(writer, root);
}

std::optional<ReplyAccessibilityElement> AccessibilityTree::read(Reader& reader, const element& value,
                                                                 std::string_view key) const {
    // The root is in no children array, so it is counted here as the first element and first
    // level. Starting from zero would allow one more of each.
    reader.accessibilityElements = 1;
    reader.accessibilityDepth = 1;
    return Nested<ReplyAccessibilityElement>{}.read(reader, value, key);
}

template <>
struct Wire<PixelDimensions> {
    static constexpr std::string_view what = "pixels";
    static constexpr std::string_view kNoSize = "the picture's size is not one";
    // The stride's upper bound is the rule in fault() applied to the widest picture, which keeps
    // all three numbers within int.
    static constexpr auto fields = std::tuple{
        field("width", &PixelDimensions::width, Integer<int>{1, kMaximumPixelSide, kNoSize}),
        field("height", &PixelDimensions::height, Integer<int>{1, kMaximumPixelSide, kNoSize}),
        field("stride", &PixelDimensions::stride, Integer<int>{1, kMaximumPixelSide * 4 + 64, kNoSize}),
    };
    // A row holds the width's pixels, with at most a little padding.
    static std::optional<std::string_view> fault(const PixelDimensions& pixels) {
        // Four bytes a pixel and at most 64 more: a width of 100 allows a stride from 400 to 464.
        if (pixels.stride < pixels.width * 4 || pixels.stride > pixels.width * 4 + 64) return kNoSize;
        return std::nullopt;
    }
};

template <>
struct Wire<RecordCheck> {
    static constexpr std::string_view what = "the check";
    // What a check found is printed: no character in it may steer the terminal.
    static constexpr Text kShown{false, true};
    // The "fault" member is data, the decoder's account of the record, and has nothing to do with
    // the fault() function below. The record is read with `multiline` off, so it must be a single
    // line within Text's limit.
    static constexpr auto fields = std::tuple{
        field("file", &RecordCheck::file, kShown),
        field("readFailure", &RecordCheck::readFailure, Optional<Text>{kShown}),
        field("fault", &RecordCheck::fault, Optional<Text>{kShown}),
        field("record", &RecordCheck::record,
              Optional<JSONText>{JSONText{"the checked record is not a JSON object", true, false}}),
    };
    // Exactly one verdict: unreadable, not a record, or the record.
    static std::optional<std::string_view> fault(const RecordCheck& check) {
        // Adds the three presences as 0 or 1. A sum of 0 says nothing about the file, and 2 or 3
        // would contradict itself, such as a read failure together with a record.
        if (static_cast<int>(check.readFailure.has_value()) + static_cast<int>(check.fault.has_value()) +
                static_cast<int>(check.record.has_value()) !=
            1) {
            return "the check has no single verdict";
        }
        return std::nullopt;
    }
};

template <>
struct Wire<DescribeReply> {
    // Replies have neither `name` nor `what`: their members lie directly in the message's root
    // object, beside "error".
    static constexpr auto fields = std::tuple{
        field("sandbox", &DescribeReply::sandbox, Text{false, true}),
    };
};

template <>
struct Wire<ProviderReply> {
    // One shape serves all three provider calls. Nothing here ties the number of entries, or
    // whether there is a policy, to the call that was made.
    static constexpr auto fields = std::tuple{
        field("entries", &ProviderReply::entries, List<Nested<ReplyEntry>>{{}, kMaximumReplyEntries}),
        field("policy", &ProviderReply::policy, Optional<Policy>{}),
    };
};

template <>
struct Wire<RenderReply> {
    // The picture is the payload, so encoded files and raw pixels travel without escaping. The
    // layout keeps its line breaks, as JSONText is multiline by default.
    static constexpr auto fields = std::tuple{
        field("entry", &RenderReply::entry, Nested<ReplyEntry>{}),
        field("pixels", &RenderReply::pixels, Optional<Nested<PixelDimensions>>{}),
        field("layout", &RenderReply::layout, Optional<JSONText>{JSONText{"the layout is not JSON"}}),
        field("links", &RenderReply::links, List<Nested<ReplyLink>>{{}, kMaximumReplyLinks}),
        field("widgetURL", &RenderReply::widgetURL, Optional<Text>{}),
        field("accessibility", &RenderReply::accessibility, Optional<AccessibilityTree>{}),
        Payload<RenderReply>{&RenderReply::picture},
    };
    // Lying sizes: a pixel picture must be exactly the rows it claims.
    static std::optional<std::string_view> fault(const RenderReply& reply) {
        // Each factor is widened before multiplying, so the product is not computed in int. A
        // stride of 464 and a height of 50 need exactly 23,200 bytes. Without `pixels` the
        // picture's size is not compared with anything.
        if (reply.pixels &&
            static_cast<std::size_t>(reply.pixels->stride) * static_cast<std::size_t>(reply.pixels->height) !=
                reply.picture.size()) {
            return "the picture is not as large as it says";
        }
        if (reply.accessibility && reply.accessibility->role != ReplyAccessibilityRole::container) {
            return "the accessibility tree is not the widget's container";
        }
        return std::nullopt;
    }
};

template <>
struct Wire<CheckReply> {
    static constexpr auto fields = std::tuple{
        field("check", &CheckReply::check, Nested<RecordCheck>{}),
    };
};

// A failure's reply: {"error": the message, "errorKind"}; a reply without the kind is the widget's
// failure. Any other reply has "error": null.
template <>
struct Wire<ReplyError> {
    // The message sits under the same key that holds null in a successful reply, and that is how
    // decodedAnswer tells the two apart.
    static constexpr auto fields = std::tuple{
        field("error", &ReplyError::message, Text{}),
        field("errorKind", &ReplyError::kind,
              OrAbsent<Named<ReplyErrorKind, 3>>{{&kErrorKinds, "an unknown kind of error"},
                                                 ReplyErrorKind::widgetFailed}),
    };
};

// Used for both writing and reading requests, so the tag's name cannot differ between the two.
constexpr OneOf<ExtensionRequest> kRequest{"kind", "an unknown request"};

std::optional<element> parsedRoot(simdjson::dom::parser& parser, std::string_view json, Reader& reader) {
    // Tested before parsing, so an oversized message costs no parser memory.
    if (json.size() > kMaximumMessageJSON) return reader.refused("the message is too large");
    element root;
    // simdjson reads a little past the end of its input; this overload copies the text where it
    // needs padding, so a plain view will do.
    if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS) {
        return reader.refused("the message is not JSON");
    }
    return root;
}

// Turns the run-time index into a compile-time type: the fold visits each alternative and only the
// one at `index` reads. The index comes from a request, and the assertions at the top guarantee a
// reply at the same place.
template <std::size_t... I>
std::optional<ExtensionReply> replyAt(std::size_t index, Reader& reader, const object& root,
                                      std::index_sequence<I...> /*indices*/) {
    std::optional<ExtensionReply> reply;
    const auto readOne = [&]<std::size_t Index>(std::integral_constant<std::size_t, Index> /*index*/) {
        if (Index != index) return;
        if (auto read = readFields<std::variant_alternative_t<Index, ExtensionReply>>(reader, root)) {
            reply.emplace(std::in_place_index<Index>, std::move(*read));
        }
    };
    (readOne(std::integral_constant<std::size_t, I>()), ...);
    return reply;
}

}  // namespace

// JSON length first, then payload length: 300 and 5 give 2C 01 00 00 05 00 00 00.
std::string messageHeader(const MessageLengths& lengths) {
    std::string header;
    putLength(header, lengths.json);
    putLength(header, lengths.payload);
    return header;
}

std::optional<MessageLengths> readMessageHeader(std::string_view header) {
    // Must come first: getLength below relies on both four-byte halves being there.
    if (header.size() != kMessageHeaderSize) return std::nullopt;
    const MessageLengths lengths{getLength(header.substr(0, 4)), getLength(header.substr(4, 4))};
    // A message has at least a JSON object, so a JSON length of zero is refused, while an empty
    // payload is normal. A caller can therefore size its buffers by the lengths returned.
    if (lengths.json == 0 || lengths.json > kMaximumMessageJSON || lengths.payload > kMaximumMessagePayload) {
        return std::nullopt;
    }
    return lengths;
}

std::string encodedRequest(const ExtensionRequest& request) {
    Writer writer;
    kRequest.write(writer, request);
    // If the writer could not finish, "{}" is sent in its place. It has no "kind", so
    // decodedRequest refuses it and does not act on half a request.
    return message(std::move(writer.json).finish().value_or("{}"), writer.payload);
}

std::string encodedAnswer(const ExtensionAnswer& answer) {
    Writer writer;
    writer.json.beginObject();
    if (const auto* error = std::get_if<ReplyError>(&answer)) {
        writeFields(writer, *error);
    } else {
        writer.json.key("error");
        writer.json.null();
        // Only the members are written, with no name for the reply's type; the host infers that
        // from its own request.
        std::visit([&](const auto& reply) { writeFields(writer, reply); }, std::get<ExtensionReply>(answer));
    }
    writer.json.endObject();
    std::optional<std::string> json = std::move(writer.json).finish();
    // Recurses once at most, because the replacement is fixed ASCII text that the writer has no
    // such reason to refuse. The payload gathered so far is dropped with this Writer.
    if (!json) {
        // Text the writer refused (not UTF-8): say so rather than send half a reply.
        return encodedAnswer(
            ReplyError{ReplyErrorKind::widgetFailed, "the widget's answer cannot be written"});
    }
    return message(*json, writer.payload);
}

std::variant<ExtensionRequest, WireFault> decodedRequest(std::string_view json, std::string_view payload) {
    // Owns the parsed document that the elements below point into, so it must outlive them. The
    // decoded values are copies and do not depend on it.
    simdjson::dom::parser parser;
    Reader reader{payload, false, std::nullopt};
    const auto root = parsedRoot(parser, json, reader);
    if (!root) return *reader.fault;
    std::optional<ExtensionRequest> request = kRequest.read(reader, *root, "the message");
    if (!request) return *reader.fault;
    // Only a GivenRecord takes the payload, so bytes sent with a describe or provider request, for
    // instance, are refused. An empty record is accepted.
    if (!reader.payloadTaken && !payload.empty()) return WireFault{"bytes the request has no place for"};
    return std::move(*request);
}

// The request must be the one this answer was given to: its index alone decides which reply type
// is read, and a wrong one would be reported as missing or bad members.
std::variant<ExtensionAnswer, WireFault> decodedAnswer(const ExtensionRequest& request, std::string_view json,
                                                       std::string_view payload) {
    simdjson::dom::parser parser;
    Reader reader{payload, false, std::nullopt};
    const auto root = parsedRoot(parser, json, reader);
    if (!root) return *reader.fault;
    const auto fields = reader.objectOf(*root, "the message");
    if (!fields) return *reader.fault;
    element error;
    // The key is required in a success too, as null, so a message that merely lacks it is not
    // mistaken for a good reply.
    if ((*fields)["error"].get(error) != simdjson::SUCCESS) return WireFault{"no \"error\""};
    // A failure ends here, and any reply members beside it are not read.
    if (!error.is_null()) {
        std::optional<ReplyError> failure = readFields<ReplyError>(reader, *fields);
        if (!failure) return *reader.fault;
        return ExtensionAnswer(std::move(*failure));
    }
    std::optional<ExtensionReply> reply = replyAt(
        request.index(), reader, *fields, std::make_index_sequence<std::variant_size_v<ExtensionReply>>());
    if (!reply) return *reader.fault;
    // RenderReply takes the payload whatever the format, so this concerns the other three replies,
    // which have no place for bytes.
    if (!reader.payloadTaken && !payload.empty()) return WireFault{"a picture that was not asked for"};
    return ExtensionAnswer(std::move(*reply));
}

}  // namespace widgetkit
