#pragma once
// The programme guide's grid without the window: the channels of the page down the side, time
// across from the archive's depth to a day ahead, moving between programmes with the keys, and
// what playing a programme means (live, from the archive, or nothing yet).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/catchup/CatchupAddress.h"
#include "player/channels/CustomList.h"
#include "player/guide/Guide.h"
#include "player/guide/GuideBoard.h"

namespace norla {

// The grid shows at least this much of the past, and this far ahead.
inline constexpr int64_t kLeastGuidePast = 6 * 3600;
inline constexpr int64_t kGuideAhead = 24 * 3600;

// How far back the guide is read for these channels: their deepest archive, at least
// kLeastGuidePast.
int64_t GuidePastSeconds(const std::vector<ChannelEntry>& channels);

// The source of a channel its catch-up attributes came with (its "|" options kept).
std::string CatchupStreamOf(const ChannelEntry& channel);

// A programme of the grid: a row and an index into its list (kNoProgramme on a row without
// programmes).
struct GuideSpot {
    size_t row = 0;
    size_t programme = 0;
    bool operator==(const GuideSpot&) const = default;
};
inline constexpr size_t kNoProgramme = static_cast<size_t>(-1);

enum class GuideMove { Left, Right, Up, Down };

enum class GuideUse {
    Live,     // play the channel
    Archive,  // play `address`, the programme from the archive
    NotYet,   // a programme to come: a hint only
    NoArchive,
};
struct GuidePlay {
    GuideUse use = GuideUse::NoArchive;
    std::string address;  // the channel's address text for Live, the archive's for Archive
};

class GuideGrid {
  public:
    GuideGrid(std::vector<ChannelEntry> channels, const GuideBoard& board, int64_t now);

    int64_t Now() const { return now_; }
    int64_t From() const { return from_; }
    int64_t To() const { return to_; }
    size_t Rows() const { return channels_.size(); }
    const ChannelEntry& Channel(size_t row) const { return channels_[row]; }
    // Null for a channel without guide data.
    const ProgrammeList* List(size_t row) const { return lists_[row]; }
    const Programme* At(GuideSpot spot) const;

    // The programme on now of the channel named `playing` (GBK), else of the first channel.
    GuideSpot Initial(std::string_view playing) const;
    // The programme at `at` on a row (the nearest one when none is on then).
    GuideSpot SpotAt(size_t row, int64_t at) const;
    GuideSpot Move(GuideSpot from, GuideMove move) const;

    // Whether the programme can be played back now (the grid marks it).
    bool CanPlayBack(GuideSpot spot, int64_t now) const;
    // What a double-click or Enter on it does: live for a programme on now.
    GuidePlay Play(GuideSpot spot, int64_t now, const TimeZone& zone) const;
    // The programme from its start ("从头播放"), on now or aired: from the archive, or live
    // when it has only just begun.
    GuidePlay FromStart(GuideSpot spot, int64_t now, const TimeZone& zone) const;

  private:
    std::vector<ChannelEntry> channels_;
    std::vector<const ProgrammeList*> lists_;
    int64_t now_;  // when the grid was made
    int64_t from_;
    int64_t to_;
};

}  // namespace norla
