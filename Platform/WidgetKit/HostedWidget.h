#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Date.h"
#include "Foundation/JSONEncoder.h"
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

// A widget of the bundle behind one interface, so the host can keep widgets of different types in
// one list. The widget's configuration is built afresh from `body()` for every question. Failures
// inside the widget are absorbed here: a request whose provider throws or never completes is absent.
class HostedWidget {
  public:
    template <Widget W>
    requires foundation::Encodable<typename decltype(std::declval<const W&>().body())::Entry>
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

        W widget;
    };

    std::shared_ptr<const Concept> model_;
};

}  // namespace widgetkit
