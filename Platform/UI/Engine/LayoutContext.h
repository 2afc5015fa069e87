#pragma once

#include <map>
#include <typeindex>

#include "UI/Layout.h"
#include "UI/TextMeasurer.h"

namespace ui::detail {

// What one layout pass shares: the measurer, and the preference values found while building
// (per key the innermost wins, then the later one).
class LayoutContext {
  public:
    explicit LayoutContext(const TextMeasurer& measurer) : measurer_(measurer) {}

    [[nodiscard]] const TextMeasurer& measurer() const { return measurer_; }

    void offerPreference(std::type_index key, AnyPreferenceValue value, int depth);

    [[nodiscard]] std::map<std::type_index, AnyPreferenceValue> preferences() const;

  private:
    // Always built with both members. No default member initializer: clang 14 to 16 crash on one
    // in a nested template, and the fuzzing build uses clang.
    struct Candidate {
        AnyPreferenceValue value;
        int depth;
    };
    const TextMeasurer& measurer_;
    std::map<std::type_index, Candidate> preferences_;
};

}  // namespace ui::detail
