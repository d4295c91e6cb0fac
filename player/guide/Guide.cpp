/*
 * Merges guides read for the same channels, packs and unpacks a programme's extra fields into one
 * string, and finds what is on at a moment in a list sorted by start.
 */
#include "player/guide/Guide.h"

#include <algorithm>

namespace norla {

// Only channels without a list here take one from `other`. A list of `other` shared by several
// channels is moved once, and `moved` maps its old index to the new one so those channels share it
// again: other.listOf {-1, 0, 0} into listOf {2} gives {2, n, n}, where n is the earlier
// lists.size(). Lists of `other` that no channel takes stay behind in it.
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

namespace {

// Between packed fields; XML forbids this character in texts.
constexpr char kDetailMark = '\x1F';

}  // namespace

// Fields are cut at each mark in packing order, and trailing fields with no text left stay empty;
// the views point into programme.details, so they are valid only while it lives unchanged.
ProgrammeDetails DetailsOf(const Programme& programme) {
    ProgrammeDetails out;
    std::string_view rest = programme.details;
    for (std::string_view* field :
         {&out.subTitle, &out.description, &out.category, &out.episode, &out.catchupId}) {
        if (rest.empty())
            break;
        const size_t mark = rest.find(kDetailMark);
        *field = rest.substr(0, mark);
        rest = mark == std::string_view::npos ? std::string_view() : rest.substr(mark + 1);
    }
    return out;
}

// Trailing empty fields are dropped, so details with only a sub-title pack to that text alone; a
// mark inside a field becomes a space so that DetailsOf splits the text the same way.
std::string PackDetails(const ProgrammeDetails& details) {
    const std::string_view fields[] = {details.subTitle, details.description, details.category,
                                       details.episode, details.catchupId};
    size_t used = std::size(fields);
    while (used > 0 && fields[used - 1].empty())
        --used;
    std::string out;
    for (size_t i = 0; i < used; ++i) {
        if (i > 0)
            out += kDetailMark;
        for (const char c : fields[i])
            out += c == kDetailMark ? ' ' : c;
    }
    return out;
}

// `after` is the first programme starting later than `at`; the one before it is on only while its
// stop is later than `at`, so a gap gives no `now` but still a `next`.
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
