#pragma once

#include <cstdint>
#include <optional>

#include "Foundation/Date.h"

namespace widgetkit {

// When the host should ask for the next timeline.
class TimelineReloadPolicy {
  public:
    enum class Kind : std::uint8_t { atEnd, after, never };

    // After the last entry's date has passed.
    static TimelineReloadPolicy atEnd() { return TimelineReloadPolicy(Kind::atEnd, std::nullopt); }
    // At or after `date`; the host picks the moment.
    static TimelineReloadPolicy after(foundation::Date date) {
        return TimelineReloadPolicy(Kind::after, date);
    }
    // Only when the widget's app asks for it.
    static TimelineReloadPolicy never() { return TimelineReloadPolicy(Kind::never, std::nullopt); }

    [[nodiscard]] Kind kind() const { return kind_; }
    // The reload date of an `after` policy.
    [[nodiscard]] std::optional<foundation::Date> date() const { return date_; }

    friend bool operator==(const TimelineReloadPolicy&, const TimelineReloadPolicy&) = default;

  private:
    TimelineReloadPolicy(Kind kind, std::optional<foundation::Date> date) : kind_(kind), date_(date) {}

    Kind kind_;
    std::optional<foundation::Date> date_;
};

}  // namespace widgetkit
