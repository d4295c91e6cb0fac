/*
 * Moves through a grid of channel rows and their programmes, spanning from as far back as any
 * channel's catchup reaches to kGuideAhead past now, and decides how a chosen programme plays. The
 * constructor keeps pointers to the board's lists, so those lists must stay unchanged while the
 * grid is used. A spot holds a row and a programme index; At checks both, and Play and FromStart
 * turn a spot into a live address or an archive address.
 */
#include "player/guide/GuideGrid.h"

#include <algorithm>

#include "player/core/Text.h"

namespace norla {

// At least kLeastGuidePast, and deeper when some channel's catchup reaches further back.
int64_t GuidePastSeconds(const std::vector<ChannelEntry>& channels) {
    int64_t past = kLeastGuidePast;
    for (const ChannelEntry& channel : channels) {
        if (channel.catchup != nullptr)
            past = std::max(past, CatchupDepth(*channel.catchup));
    }
    return past;
}

// The address may hold several sources split at "#"; catchupSource picks one (a negative value as
// 0), everything from "$" on is cut off before trimming, and an index past the sources gives
// empty.
std::string CatchupStreamOf(const ChannelEntry& channel) {
    const std::vector<std::string> sources = SplitText(channel.address, "#");
    const auto index = static_cast<size_t>(std::max(channel.catchupSource, 0));
    if (index >= sources.size())
        return {};
    const std::string& source = sources[index];
    return Trim(std::string_view(source).substr(0, source.find('$')));
}

GuideGrid::GuideGrid(std::vector<ChannelEntry> channels, const GuideBoard& board, int64_t now)
    : channels_(std::move(channels)),
      now_(now),
      from_(now - GuidePastSeconds(channels_)),
      to_(now + kGuideAhead) {
    lists_.reserve(channels_.size());
    for (const ChannelEntry& channel : channels_) {
        const ProgrammeList* list = board.ListOf(channel);
        // Empty lists are kept as null, so later code only checks the pointer and a row with a
        // list has at least one programme.
        lists_.push_back(list != nullptr && !list->empty() ? list : nullptr);
    }
}

const Programme* GuideGrid::At(GuideSpot spot) const {
    if (spot.row >= lists_.size() || lists_[spot.row] == nullptr ||
        spot.programme >= lists_[spot.row]->size())
        return nullptr;
    return &(*lists_[spot.row])[spot.programme];
}

GuideSpot GuideGrid::SpotAt(size_t row, int64_t at) const {
    const ProgrammeList* list = row < lists_.size() ? lists_[row] : nullptr;
    if (list == nullptr)
        return {row, kNoProgramme};
    // The first that ends after `at`: on then, or the next; past the last, the last.
    const auto found = std::upper_bound(list->begin(), list->end(), at,
                                        [](int64_t t, const Programme& p) { return t < p.stop; });
    // Past the last programme's stop, the spot stays on the last programme, so a row with a list
    // never gives kNoProgramme.
    const size_t index =
        found == list->end() ? list->size() - 1 : static_cast<size_t>(found - list->begin());
    return {row, index};
}

GuideSpot GuideGrid::Initial(std::string_view playing) const {
    size_t row = 0;
    for (size_t i = 0; i < channels_.size(); ++i) {
        if (!playing.empty() && channels_[i].name == playing) {
            row = i;
            break;
        }
    }
    // The playing channel's row, or the first row when none matches; the spot is the programme on
    // now.
    return channels_.empty() ? GuideSpot{0, kNoProgramme} : SpotAt(row, now_);
}

GuideSpot GuideGrid::Move(GuideSpot from, GuideMove move) const {
    if (channels_.empty())
        return from;
    const Programme* on = At(from);
    switch (move) {
        case GuideMove::Left:
            // Left and Right stay within the row's programmes and do nothing on a row without any.
            if (on != nullptr && from.programme > 0)
                --from.programme;
            return from;
        case GuideMove::Right:
            if (on != nullptr && from.programme + 1 < lists_[from.row]->size())
                ++from.programme;
            return from;
        case GuideMove::Up:
        case GuideMove::Down: {
            if ((move == GuideMove::Up && from.row == 0) ||
                (move == GuideMove::Down && from.row + 1 >= channels_.size()))
                return from;
            // The programme of the next row that is on at the middle of this one (or now).
            const int64_t at =
                on != nullptr ? std::max(on->start, from_) / 2 + std::min(on->stop, to_) / 2 : now_;
            return SpotAt(move == GuideMove::Up ? from.row - 1 : from.row + 1, at);
        }
    }
    return from;
}

bool GuideGrid::CanPlayBack(GuideSpot spot, int64_t now) const {
    const Programme* p = At(spot);
    const std::shared_ptr<const CatchupRule>& rule = channels_[spot.row].catchup;
    return p != nullptr && rule != nullptr && InCatchupWindow(*rule, p->start, now);
}

GuidePlay GuideGrid::Play(GuideSpot spot, int64_t now, const TimeZone& zone) const {
    const Programme* p = At(spot);
    // A programme yet to start cannot play; one on now plays live from the channel's address, and
    // one already over needs the archive.
    if (p == nullptr || p->start > now)
        return {GuideUse::NotYet, {}};
    if (p->stop > now)
        return {GuideUse::Live, channels_[spot.row].address};
    return FromStart(spot, now, zone);
}

// Also reached for a programme on now, to play it from its start; the builder gets the programme's
// catchup id and may answer with the archive, live, or unavailable.
GuidePlay GuideGrid::FromStart(GuideSpot spot, int64_t now, const TimeZone& zone) const {
    const Programme* p = At(spot);
    if (p == nullptr || p->start > now)
        return {GuideUse::NotYet, {}};
    const ChannelEntry& channel = channels_[spot.row];
    if (channel.catchup == nullptr)
        return {GuideUse::NoArchive, {}};
    const CatchupAddress built =
        BuildCatchupAddress(*channel.catchup, CatchupStreamOf(channel),
                            {p->start, p->stop, std::string(DetailsOf(*p).catchupId)}, now, zone);
    switch (built.play) {
        case CatchupPlay::Archive:
            return {GuideUse::Archive, built.address};
        case CatchupPlay::Live:
            return {GuideUse::Live, channel.address};
        case CatchupPlay::Unavailable:
            break;
    }
    return {GuideUse::NoArchive, {}};
}

}  // namespace norla
