#pragma once

#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/JSONEncoder.h"
#include "UI/View.h"
#include "WidgetKit/RecordEntry.h"
#include "WidgetKit/StaticConfiguration.h"
#include "WidgetKit/TimelineProvider.h"
#include "WidgetKit/TimelineReloadPolicy.h"

namespace widgetkit {

// An entry as the host handles it, whatever the widget's entry type: its date and its JSON form.
// The host prints an entry through the entry's own `encode(foundation::Encoder&)`, with the ISO 8601
// date strategy, so values inside it (a stored record, say) come out in their usual file form.
class HostedEntry {
  public:
    [[nodiscard]] foundation::Date date() const { return model_->date(); }
    // Absent when the entry cannot be written.
    [[nodiscard]] std::optional<std::string> json() const { return model_->json(); }

    template <TimelineEntry Entry>
    requires foundation::Encodable<Entry>
    static HostedEntry of(Entry entry) {
        return HostedEntry(std::make_shared<const Model<Entry>>(std::move(entry)));
    }

    // The entry itself when it is an `Entry`, else null: how the widget that made it gets it back.
    template <class Entry>
    [[nodiscard]] const Entry* as() const {
        const auto* model = dynamic_cast<const Model<Entry>*>(model_.get());
        return model == nullptr ? nullptr : &model->entry;
    }

  private:
    struct Concept {
        virtual ~Concept() = default;
        [[nodiscard]] virtual foundation::Date date() const = 0;
        [[nodiscard]] virtual std::optional<std::string> json() const = 0;
    };
    template <class Entry>
    struct Model final : Concept {
        explicit Model(Entry e) : entry(std::move(e)) {}
        [[nodiscard]] foundation::Date date() const override { return entry.date; }
        [[nodiscard]] std::optional<std::string> json() const override {
            foundation::JSONEncoder encoder;
            encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
            return encoder.encode(entry);
        }
        Entry entry;
    };

    explicit HostedEntry(std::shared_ptr<const Concept> model) : model_(std::move(model)) {}

    std::shared_ptr<const Concept> model_;
};

struct HostedTimeline {
    std::vector<HostedEntry> entries;
    TimelineReloadPolicy policy;
};

class HostedWidget;

// A widget the host can keep: one whose entries it can print. Never a HostedWidget itself: that is
// checked first, so the widget concept (which asks for copyability) is not tried on that very type.
template <class W>
concept HostableWidget = !std::same_as<W, HostedWidget> && Widget<W> &&
                         foundation::Encodable<typename decltype(std::declval<const W&>().body())::Entry>;

// A widget of the bundle behind one interface, so the host can keep widgets of different types in
// one list. The widget's configuration is built afresh from `body()` for every question. Failures
// inside the widget are absorbed here: a request whose provider throws or never completes is absent.
class HostedWidget {
  public:
    template <HostableWidget W>
    explicit HostedWidget(W widget) : model_(std::make_shared<const Model<W>>(std::move(widget))) {}

    [[nodiscard]] std::string kind() const { return model_->kind(); }
    [[nodiscard]] std::string displayNameKey() const { return model_->displayNameKey(); }
    [[nodiscard]] std::string descriptionKey() const { return model_->descriptionKey(); }
    [[nodiscard]] std::vector<WidgetFamily> supportedFamilies() const { return model_->supportedFamilies(); }

    [[nodiscard]] std::optional<HostedEntry> placeholder(const TimelineProviderContext& context) const {
        return model_->placeholder(context);
    }
    [[nodiscard]] std::optional<HostedEntry> snapshot(const TimelineProviderContext& context) const {
        return model_->snapshot(context);
    }
    [[nodiscard]] std::optional<HostedTimeline> timeline(const TimelineProviderContext& context) const {
        return model_->timeline(context);
    }

    // What the host renders: the content closure's view of an entry this widget gave. Absent for
    // another widget's entry, or when the content is not a view.
    [[nodiscard]] std::optional<ui::AnyView> view(const HostedEntry& entry) const {
        return model_->view(entry);
    }
    // Entries the host builds itself, dated now (RecordEntry): one showing the record in `json`, and
    // one without a record. Absent when the widget's entries carry no record or `json` is not one;
    // `failure` then says why the record could not be read.
    [[nodiscard]] std::optional<HostedEntry> recordEntry(std::string_view json,
                                                         foundation::DecodingFailure& failure) const {
        return model_->recordEntry(json, failure);
    }
    [[nodiscard]] std::optional<HostedEntry> emptyEntry() const { return model_->emptyEntry(); }
    // Whether an entry of this widget shows a record; absent when its entries carry none.
    [[nodiscard]] std::optional<bool> showsRecord(const HostedEntry& entry) const {
        return model_->showsRecord(entry);
    }
    // The file the widget reads its record from, for the real user; absent when its entries carry
    // no record kept in a file (StoredRecord).
    [[nodiscard]] std::optional<std::filesystem::path> recordFile() const { return model_->recordFile(); }
    // The record an entry of this widget shows, in its file form (ISO 8601 dates); absent when it
    // shows none or cannot be written.
    [[nodiscard]] std::optional<std::string> recordJSON(const HostedEntry& entry) const {
        return model_->recordJSON(entry);
    }

  private:
    struct Concept {
        virtual ~Concept() = default;
        [[nodiscard]] virtual std::string kind() const = 0;
        [[nodiscard]] virtual std::string displayNameKey() const = 0;
        [[nodiscard]] virtual std::string descriptionKey() const = 0;
        [[nodiscard]] virtual std::vector<WidgetFamily> supportedFamilies() const = 0;
        [[nodiscard]] virtual std::optional<HostedEntry> placeholder(
            const TimelineProviderContext&) const = 0;
        [[nodiscard]] virtual std::optional<HostedEntry> snapshot(const TimelineProviderContext&) const = 0;
        [[nodiscard]] virtual std::optional<HostedTimeline> timeline(
            const TimelineProviderContext&) const = 0;
        [[nodiscard]] virtual std::optional<ui::AnyView> view(const HostedEntry&) const = 0;
        [[nodiscard]] virtual std::optional<HostedEntry> recordEntry(
            std::string_view json, foundation::DecodingFailure& failure) const = 0;
        [[nodiscard]] virtual std::optional<HostedEntry> emptyEntry() const = 0;
        [[nodiscard]] virtual std::optional<bool> showsRecord(const HostedEntry&) const = 0;
        [[nodiscard]] virtual std::optional<std::filesystem::path> recordFile() const = 0;
        [[nodiscard]] virtual std::optional<std::string> recordJSON(const HostedEntry&) const = 0;
    };

    template <class W>
    struct Model final : Concept {
        explicit Model(W w) : widget(std::move(w)) {}

        [[nodiscard]] std::string kind() const override { return widget.body().kind(); }
        [[nodiscard]] std::string displayNameKey() const override {
            return widget.body().configurationDisplayName();
        }
        [[nodiscard]] std::string descriptionKey() const override { return widget.body().description(); }
        [[nodiscard]] std::vector<WidgetFamily> supportedFamilies() const override {
            return widget.body().supportedFamilies();
        }

        [[nodiscard]] std::optional<HostedEntry> placeholder(
            const TimelineProviderContext& context) const override {
            try {
                return HostedEntry::of(widget.body().provider().placeholder(context));
            } catch (...) {
                return std::nullopt;
            }
        }
        [[nodiscard]] std::optional<HostedEntry> snapshot(
            const TimelineProviderContext& context) const override {
            try {
                auto entry = requestSnapshot(widget.body().provider(), context);
                if (!entry) {
                    return std::nullopt;
                }
                return HostedEntry::of(std::move(*entry));
            } catch (...) {
                return std::nullopt;
            }
        }
        [[nodiscard]] std::optional<HostedTimeline> timeline(
            const TimelineProviderContext& context) const override {
            try {
                auto timeline = requestTimeline(widget.body().provider(), context);
                if (!timeline) {
                    return std::nullopt;
                }
                HostedTimeline hosted{{}, timeline->policy};
                hosted.entries.reserve(timeline->entries.size());
                for (auto& entry : timeline->entries) {
                    hosted.entries.push_back(HostedEntry::of(std::move(entry)));
                }
                return hosted;
            } catch (...) {
                return std::nullopt;
            }
        }

        using Configuration = decltype(std::declval<const W&>().body());
        using Entry = typename Configuration::Entry;

        [[nodiscard]] std::optional<ui::AnyView> view(const HostedEntry& hosted) const override {
            if constexpr (std::convertible_to<typename Configuration::ContentView, ui::AnyView>) {
                const Entry* entry = hosted.as<Entry>();
                if (entry == nullptr) {
                    return std::nullopt;
                }
                try {
                    return ui::AnyView(widget.body().content()(*entry));
                } catch (...) {
                    return std::nullopt;
                }
            } else {
                return std::nullopt;
            }
        }
        [[nodiscard]] std::optional<HostedEntry> recordEntry(
            std::string_view json, foundation::DecodingFailure& failure) const override {
            if constexpr (RecordEntry<Entry>) {
                std::optional<Entry> entry =
                    widgetkit::recordEntry<Entry>(json, foundation::Date::now(), failure);
                if (!entry) {
                    return std::nullopt;
                }
                return HostedEntry::of(std::move(*entry));
            } else {
                return std::nullopt;
            }
        }
        [[nodiscard]] std::optional<HostedEntry> emptyEntry() const override {
            if constexpr (RecordEntry<Entry>) {
                return HostedEntry::of(emptyRecordEntry<Entry>(foundation::Date::now()));
            } else {
                return std::nullopt;
            }
        }
        [[nodiscard]] std::optional<bool> showsRecord(const HostedEntry& hosted) const override {
            if constexpr (RecordEntry<Entry>) {
                const Entry* entry = hosted.as<Entry>();
                if (entry == nullptr) {
                    return std::nullopt;
                }
                return entry->snapshot.has_value();
            } else {
                return std::nullopt;
            }
        }
        [[nodiscard]] std::optional<std::filesystem::path> recordFile() const override {
            if constexpr (RecordEntry<Entry>) {
                if constexpr (StoredRecord<EntryRecord<Entry>>) {
                    try {
                        return EntryRecord<Entry>::file(EntryRecord<Entry>::realHome());
                    } catch (...) {
                        return std::nullopt;
                    }
                }
            }
            return std::nullopt;
        }
        [[nodiscard]] std::optional<std::string> recordJSON(const HostedEntry& hosted) const override {
            if constexpr (RecordEntry<Entry>) {
                if constexpr (foundation::Encodable<EntryRecord<Entry>>) {
                    const Entry* entry = hosted.as<Entry>();
                    if (entry == nullptr || !entry->snapshot) {
                        return std::nullopt;
                    }
                    try {
                        foundation::JSONEncoder encoder;
                        encoder.dateEncodingStrategy = foundation::DateEncodingStrategy::iso8601;
                        return encoder.encode(*entry->snapshot);
                    } catch (...) {
                        return std::nullopt;
                    }
                }
            }
            return std::nullopt;
        }

        W widget;
    };

    std::shared_ptr<const Concept> model_;
};

}  // namespace widgetkit
