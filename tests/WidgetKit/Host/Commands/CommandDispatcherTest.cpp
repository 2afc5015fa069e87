// The host's commands against a small widget of the test's own, in-process.
#include "WidgetKit/Host/Commands/CommandDispatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/InProcessExtension.h"
#include "Support/RecordingHostOutput.h"
#include "WidgetKit/StaticConfiguration.h"
#include "WidgetKit/WidgetBundleBuilder.h"

namespace widgetkit {
namespace {

enum class CountKeys : std::uint8_t { date, count, preview, family };
// The strings become the member names in the JSON that the request tests compare in full, so
// renaming one here means changing the expected text too.
std::string_view stringValue(CountKeys key) {
    switch (key) {
        case CountKeys::date:
            return "date";
        case CountKeys::count:
            return "count";
        case CountKeys::preview:
            return "preview";
        case CountKeys::family:
            return "family";
    }
    // Reached only by a value outside the four enumerators; the switch has no default, so this
    // return keeps that path from running off the end.
    return "";
}

// An entry that records what the request it answered looked like.
struct CountEntry {
    foundation::Date date;
    std::int64_t count = 0;
    bool preview = false;
    WidgetFamily family = WidgetFamily::systemSmall;

    // The expected strings list the members in the order of these calls and are compared as whole
    // text, so a reordering here shows up as a failure.
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container<CountKeys>();
        // Written as plain seconds, so the date built from (3, 0) below is expected as "date":3.
        container.encode(date.secondsSince1970(), CountKeys::date);
        container.encode(count, CountKeys::count);
        container.encode(preview, CountKeys::preview);
        container.encode(std::string(name(family)), CountKeys::family);
    }
};

// Chooses how the provider finishes a request: one completion call, none, two with different
// values, or an exception.
enum class Behaviour : std::uint8_t { normal, silent, twice, throwing };

struct CountProvider {
    using Entry = CountEntry;
    Behaviour behaviour = Behaviour::normal;

    // The placeholder is returned directly, with no completion to call, so silent and twice act
    // like normal here and only throwing needs its own check.
    [[nodiscard]] Entry placeholder(const TimelineProviderContext& context) const {
        if (behaviour == Behaviour::throwing) {
            throw std::runtime_error("placeholder");
        }
        // Every entry the provider makes has its own date and count: 1 and 0 here, 2 and 1 for a
        // snapshot, 3 and 2 then 4 and 3 for a timeline. The printed numbers therefore tell which
        // method answered, while preview and family echo the context it was given.
        return {foundation::Date::fromSecondsAndNanoseconds(1, 0), 0, context.isPreview, context.family};
    }
    void getSnapshot(const TimelineProviderContext& context,
                     const SnapshotCompletion<Entry>& completion) const {
        answer(completion, Entry{foundation::Date::fromSecondsAndNanoseconds(2, 0), 1, context.isPreview,
                                 context.family});
    }
    void getTimeline(const TimelineProviderContext& context,
                     const TimelineCompletion<Entry>& completion) const {
        const Entry first{foundation::Date::fromSecondsAndNanoseconds(3, 0), 2, context.isPreview,
                          context.family};
        const Entry second{foundation::Date::fromSecondsAndNanoseconds(4, 0), 3, context.isPreview,
                           context.family};
        answer(completion, Timeline<Entry>{{first, second}, TimelineReloadPolicy::atEnd()});
    }

  private:
    // Makes the value for the second completion call recognisable: no expected output has a count
    // of 99, so if the host used the later call the comparison would fail.
    static Entry altered(Entry entry) {
        entry.count = 99;
        return entry;
    }
    // The timeline counterpart drops the entries and keeps the policy, which again differs from
    // what the first call delivered.
    static Timeline<Entry> altered(Timeline<Entry> timeline) {
        timeline.entries.clear();
        return timeline;
    }
    // Both getSnapshot and getTimeline end here. Value is deduced from the completion and from the
    // value, so the two must agree: an Entry goes with a snapshot completion, a Timeline<Entry>
    // with a timeline one.
    template <class Value>
    void answer(const std::function<void(Value)>& completion, const Value& value) const {
        switch (behaviour) {
            case Behaviour::normal:
                completion(value);
                break;
            // Returns without ever calling the completion, which leaves the host with no answer to
            // print.
            case Behaviour::silent:
                break;
            case Behaviour::twice: {
                // The unaltered value must go first, because the tests expect the first call to
                // win.
                completion(value);
                completion(altered(value));
                break;
            }
            case Behaviour::throwing:
                throw std::runtime_error("request");
        }
    }
};
// A provider that no longer meets the concept stops the build here, rather than deep inside the
// configuration templates.
static_assert(TimelineProvider<CountProvider>);

struct CountView {
    CountEntry entry;
};

// The behaviour is a template argument, so each variant is a type of its own that can be made with
// {} and needs no state. Only normal has the kind "Count"; the other three share "Other", so two
// of those in one bundle could not be told apart by --kind.
template <Behaviour behaviour>
struct CountWidget {
    // The quotes in the display name make describe escape them in its JSON. Medium is listed
    // before small to show that the declared order is kept; a snapshot without --family is still
    // expected to answer with systemSmall.
    [[nodiscard]] auto body() const {
        return StaticConfiguration(std::string(behaviour == Behaviour::normal ? "Count" : "Other"),
                                   CountProvider{behaviour},
                                   [](const CountEntry& entry) { return CountView{entry}; })
            .configurationDisplayName("Counter \"One\"")
            .description("Counts requests.")
            .supportedFamilies({WidgetFamily::systemMedium, WidgetFamily::systemSmall});
    }
};
static_assert(Widget<CountWidget<Behaviour::normal>>);

using RecordingOutput = host_test::RecordingHostOutput;
using Outcome = host_test::CommandOutcome;

// Runs one command line against a fresh bundle and recorder, so no output carries over between
// calls. The pack may be empty, which gives a bundle with no widgets.
template <class... Widgets>
Outcome runHost(std::vector<std::string> arguments, Widgets... widgets) {
    RecordingOutput output;
    const WidgetBundleContent bundle = WidgetBundleBuilder::buildBlock(widgets...);
    const CommandContext context(bundle, "host", output, {}, host_test::inProcessStarter(bundle));
    const HostStatus status = dispatchCommandLine(context, arguments);
    // The recorder is read only after the dispatcher has returned, so both texts are complete.
    return {status, output.out, output.err};
}

TEST(Host, DescribePrintsTheDeclaration) {
    const Outcome outcome = runHost({"describe"}, CountWidget<Behaviour::normal>{});
    EXPECT_EQ(outcome.status, HostStatus::success);
    // The whole line is compared, closing newline included, so a new, missing or reordered member
    // fails the test.
    EXPECT_EQ(
        outcome.out,
        "{\"kind\":\"Count\",\"displayName\":\"Counter \\\"One\\\"\",\"description\":\"Counts requests.\","
        "\"supportedFamilies\":[\"systemMedium\",\"systemSmall\"],\"sandbox\":\"none\"}\n");
    EXPECT_EQ(outcome.err, "");
}

TEST(Host, RequestsPrintWhatTheProviderAnswered) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        {{"placeholder"}, R"({"date":1,"count":0,"preview":false,"family":"systemSmall"})"},
        {{"snapshot"}, R"({"date":2,"count":1,"preview":false,"family":"systemSmall"})"},
        {{"snapshot", "--preview", "--family", "medium"},
         R"({"date":2,"count":1,"preview":true,"family":"systemMedium"})"},
        {{"timeline", "--family=medium"},
         R"({"entries":[{"date":3,"count":2,"preview":false,"family":"systemMedium"},)"
         R"({"date":4,"count":3,"preview":false,"family":"systemMedium"}],"policy":{"atEnd":true}})"},
        // The second of two widgets, chosen by kind; a second completion call is ignored.
        {{"snapshot", "--kind", "Other"}, R"({"date":2,"count":1,"preview":false,"family":"systemSmall"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Both widgets are in the bundle for every case. With --kind Other the provider answers
        // count 1 and then count 99, so the expected count of 1 shows that the first answer was
        // kept.
        const Outcome outcome =
            runHost(c.arguments, CountWidget<Behaviour::normal>{}, CountWidget<Behaviour::twice>{});
        EXPECT_EQ(outcome.status, HostStatus::success) << outcome.err;
        EXPECT_EQ(outcome.out, c.out + "\n");
    }
}

TEST(Host, FailuresInsideTheWidgetAreRuntimeErrors) {
    struct Case {
        std::vector<std::string> arguments;
        std::string errorPart;
    };
    // The message must say which answer was missing, since the status is the same for both
    // commands.
    const Case silent[] = {{{"snapshot"}, "gave no entry"}, {{"timeline"}, "gave no timeline"}};
    for (const Case& c : silent) {
        const Outcome outcome = runHost(c.arguments, CountWidget<Behaviour::silent>{});
        EXPECT_EQ(outcome.status, HostStatus::runtimeError);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.errorPart), std::string::npos) << outcome.err;
    }
    // The placeholder throws by itself and the other two through answer(). The dispatcher has to
    // turn the exception into a status; one that escaped would fail the test before any
    // comparison.
    for (const char* command : {"placeholder", "snapshot", "timeline"}) {
        const Outcome outcome = runHost({command}, CountWidget<Behaviour::throwing>{});
        EXPECT_EQ(outcome.status, HostStatus::runtimeError) << command;
        EXPECT_EQ(outcome.out, "");
    }
    // A bundle without widgets is a runtime error, not a usage error: the command line itself is
    // well formed.
    const Outcome empty = runHost({"describe"});
    EXPECT_EQ(empty.status, HostStatus::runtimeError);
}

TEST(Host, UsageErrorsExitWithTwoAndSayWhy) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"snapshot", "--family"},
        {"snapshot", "--family", "large"},
        {"timeline", "--bogus"},
        {"describe", "--kind", "Missing"},
        {"help", "frobnicate"},
        {"help", "timeline", "describe"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Outcome outcome = runHost(arguments, CountWidget<Behaviour::normal>{});
        EXPECT_EQ(outcome.status, HostStatus::usageError);
        EXPECT_EQ(outcome.out, "");
        // The prefix is the program name that runHost passes to the context.
        EXPECT_TRUE(outcome.err.starts_with("host: ")) << outcome.err;
        EXPECT_NE(outcome.err.find("--help"), std::string::npos);
    }
}

TEST(Host, FamiliesTheWidgetDoesNotSupportAreRefused) {
    // Medium is a family the host knows, as the requests above show, but this widget does not
    // declare it, so the refusal depends on the widget and not on the spelling of the value.
    struct SmallOnly {
        [[nodiscard]] auto body() const {
            return StaticConfiguration(std::string("Small"), CountProvider{},
                                       [](const CountEntry& entry) { return CountView{entry}; })
                .supportedFamilies({WidgetFamily::systemSmall});
        }
    };
    const Outcome outcome = runHost({"snapshot", "--family", "medium"}, SmallOnly{});
    EXPECT_EQ(outcome.status, HostStatus::usageError);
    EXPECT_NE(outcome.err.find("does not support"), std::string::npos) << outcome.err;
    // The same widget answers when no family is named, so the refusal above comes from the option
    // alone.
    EXPECT_EQ(runHost({"snapshot"}, SmallOnly{}).status, HostStatus::success);
}

TEST(Host, HelpGoesToStandardOutput) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"timeline", "--help"}}) {
        const Outcome outcome = runHost(arguments, CountWidget<Behaviour::normal>{});
        EXPECT_EQ(outcome.status, HostStatus::success);
        EXPECT_NE(outcome.out.find("Usage: host"), std::string::npos);
        EXPECT_NE(outcome.out.find("timeline"), std::string::npos);
    }
    // `help [COMMAND]` prints what `[COMMAND] --help` prints.
    const std::pair<std::vector<std::string>, std::vector<std::string>> same[] = {
        {{"help"}, {"--help"}},
        {{"help", "timeline"}, {"timeline", "--help"}},
        {{"help", "help"}, {"help", "--help"}},
    };
    for (const auto& [asCommand, asOption] : same) {
        const Outcome command = runHost(asCommand, CountWidget<Behaviour::normal>{});
        EXPECT_EQ(command.status, HostStatus::success);
        // The two spellings are compared with each other and not with fixed text, so the help can
        // be reworded without touching this test.
        EXPECT_EQ(command.out, runHost(asOption, CountWidget<Behaviour::normal>{}).out);
        EXPECT_EQ(command.err, "");
    }
}

TEST(Host, UnwritableOutputIsARuntimeError) {
    // The context is built by hand because runHost makes its own recorder. The same describe
    // succeeds in the first test, so the failure here comes from the output, and the error text is
    // still recorded.
    RecordingOutput output(false);
    const WidgetBundleContent bundle = WidgetBundleBuilder::buildBlock(CountWidget<Behaviour::normal>{});
    const CommandContext context(bundle, "host", output, {}, host_test::inProcessStarter(bundle));
    EXPECT_EQ(dispatchCommandLine(context, std::vector<std::string>{"describe"}), HostStatus::runtimeError);
    EXPECT_NE(output.err.find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace widgetkit
