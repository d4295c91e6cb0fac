#include "player/guide/Guide.h"

#include <algorithm>

namespace norla {

void Guide::FillFrom(Guide&& other) {
    if (listOf.size() < other.listOf.size())
        listOf.resize(other.listOf.size(), -1);
    std::vector<int32_t> moved(other.lists.size(), -1);
    for (size_t channel = 0; channel < other.listOf.size(); ++channel) {
        const int32_t from = other.listOf[channel];
        if (listOf[channel] >= 0 || from < 0)
            continue;
        int32_t& to = moved[static_cast<size_t>(from)];
        if (to < 0) {
            to = static_cast<int32_t>(lists.size());
            lists.push_back(std::move(other.lists[static_cast<size_t>(from)]));
        }
        listOf[channel] = to;
    }
}

NowAndNext ProgrammesAt(const ProgrammeList& list, int64_t at) {
    const auto after = std::upper_bound(list.begin(), list.end(), at,
                                        [](int64_t t, const Programme& p) { return t < p.start; });
    NowAndNext result;
    if (after != list.begin() && std::prev(after)->stop > at)
        result.now = &*std::prev(after);
    if (after != list.end())
        result.next = &*after;
    return result;
}

}  // namespace norla
