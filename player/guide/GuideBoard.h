#pragma once
// The guide as the window uses it: the programmes of the page's channels, looked up by channel,
// the data the page's guide lines are made from, and the texts of the status line and the
// properties view.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "player/channels/CustomList.h"
#include "player/guide/Guide.h"

namespace norla {

// How far ahead the page gets programmes; the player sends more before they run out.
inline constexpr int64_t kPageGuideSeconds = 4 * 3600;
inline constexpr size_t kPageGuideProgrammes = 4;

class GuideBoard {
  public:
    // The channels of a page as the guide reader asks for them (UTF-8), each once.
    static std::vector<GuideChannel> ChannelsOf(const std::vector<ChannelEntry>& shown);

    // The guide read for ChannelsOf(shown) of some page.
    void Take(const std::vector<ChannelEntry>& shown, Guide guide);
    bool Empty() const { return byKey_.empty(); }
    // True when every channel of `shown` was asked for in the guide taken last.
    bool Covers(const std::vector<ChannelEntry>& shown) const;

    const ProgrammeList* ListOf(const ChannelEntry& channel) const;
    // By the channel's name (GBK), as the status line knows the channel that plays.
    const ProgrammeList* ListNamed(std::string_view name) const;

    // The page's guide markup: its style and script, no data. The lines are in the links
    // (LinkAttributes); the data that moves them on comes with ShowScript once the page loaded.
    static std::string PageScript();
    // The line of each channel of `shown` with a programme on at `now`, as markup of its link
    // (` data-g="..."`), by link number.
    std::unordered_map<int32_t, std::string> LinkAttributes(const std::vector<ChannelEntry>& shown,
                                                            int64_t now) const;
    // The script that shows the data of `shown` at `now` in a page already shown. `dataEnds`,
    // when given, receives when the page needs more data: the first start it was not given
    // (0: never).
    std::string ShowScript(const std::vector<ChannelEntry>& shown, int64_t now,
                           int64_t* dataEnds = nullptr) const;

  private:
    static std::string KeyOf(const ChannelEntry& channel);
    // Channels with a "tvg-shift" get their lists' times moved by it.
    static void ShiftLists(const std::vector<ChannelEntry>& shown, Guide& guide);

    std::vector<ProgrammeList> lists_;
    std::vector<std::vector<std::string>> titles_;     // as script strings, GBK
    std::unordered_map<std::string, int32_t> byKey_;   // every channel asked for: list or -1
    std::unordered_map<std::string, int32_t> byName_;  // GBK name: list
};

// How far a channel's guide times move ("tvg-shift"), in seconds.
int64_t GuideShiftOf(const ChannelEntry& channel);

// "<programme>", or empty without one on now (GBK).
std::string ProgrammeNowText(const ProgrammeList* list, int64_t now);
// The properties view's lines: "现在 hh:mm-hh:mm <title>" and "下一个 ..." (GBK, "\r\n" ends),
// empty without guide data.
std::string NowAndNextLines(const ProgrammeList* list, int64_t now);

}  // namespace norla
