#include "UI/Engine/LayoutContext.h"

#include <utility>

namespace ui::detail {

void LayoutContext::offerPreference(std::type_index key, AnyPreferenceValue value, int depth) {
    const auto found = preferences_.find(key);
    if (found == preferences_.end()) {
        preferences_.emplace(key, Candidate{std::move(value), depth});
    } else if (depth >= found->second.depth) {
        found->second = Candidate{std::move(value), depth};
    }
}

std::map<std::type_index, AnyPreferenceValue> LayoutContext::preferences() const {
    std::map<std::type_index, AnyPreferenceValue> values;
    for (const auto& [key, candidate] : preferences_) values.emplace(key, candidate.value);
    return values;
}

}  // namespace ui::detail
