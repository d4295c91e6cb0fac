#pragma once
// Steps through the channels of the local page as a television does: the next or previous
// channel in page order (wrapping round at either end), and a channel number typed digit by
// digit that is taken once no further digit comes for a moment. Numbers count from 1 through
// the page. Plays are left to the caller; this only chooses.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/channels/CustomList.h"
#include "player/channels/LinkRouter.h"

namespace norla {

struct ZapChoice {
    int32_t number = 0;    // 1-based place in the page; 0 for a waiting address
    ChannelEntry channel;  // a waiting address has no name
};

// A typed number once it is due: the channel it names, or none when the page has no such number.
struct TypedNumber {
    int32_t number = 0;
    std::optional<ZapChoice> choice;
};

// The last channel played as the settings keep it ("lastchannel"): the title, a tab, the
// channel's whole address text.
struct RememberedChannel {
    std::string title;
    std::string address;
};
std::string FormatRememberedChannel(std::string_view title, std::string_view address);
// Nothing for a text that names no playable channel (no tab, no address, a control character).
std::optional<RememberedChannel> ParseRememberedChannel(std::string_view stored);

class ChannelZapper {
  public:
    using Channels = std::function<const std::vector<ChannelEntry>&()>;

    // A number is taken this long after its last digit.
    static constexpr int64_t kNumberPauseMs = 1500;
    // More digits than this name no channel of any page; further ones are ignored.
    static constexpr int kMaxDigits = 6;

    // `channels` gives the page's channels in page order whenever asked (the page may be rebuilt
    // between calls).
    ChannelZapper(Channels channels, MillisecondClock clock = SteadyMilliseconds);

    bool HasChannels() const { return !waiting_.empty() || !channels_().empty(); }
    // The channel `step` places from the current one, which it becomes; without a current
    // channel, one step forward is the first and one back the last. Nothing when the page is
    // empty. Drops a number being typed. A step forward takes a waiting address first.
    std::optional<ZapChoice> Step(int step);
    // Addresses that the next steps forward play, one each, before the page's channels (the
    // rest of a command line). Replaces those still waiting.
    void SetWaitingAddresses(std::vector<std::string> addresses);

    // A digit (0 to 9) typed; the number typed so far.
    int32_t Digit(int digit);
    // The number typed so far, 0 when none.
    int32_t Typed() const { return typed_; }
    // Milliseconds until the typed number is due, 0 when it is due or none is typed.
    int64_t MillisecondsUntilDue() const;
    // The typed number once its pause has passed (it becomes the current channel when the page
    // has it); nothing while the pause runs or when no number is typed.
    std::optional<TypedNumber> TakeDueNumber();

    // Something played with this title and address: the current channel becomes that channel of
    // the page (the one already current when it matches), or none.
    void Played(std::string_view title, std::string_view address);
    // The current channel's number, 0 when none.
    int32_t CurrentNumber() const;

  private:
    std::optional<size_t> CurrentIndex() const;
    ZapChoice Choose(size_t index);

    Channels channels_;
    MillisecondClock clock_;
    std::vector<std::string> waiting_;  // in reverse order: the next is last
    // The current channel by place and by what it is, so a rebuilt page finds it again.
    std::optional<size_t> index_;
    std::string name_;
    std::string address_;
    int32_t typed_ = 0;
    int digits_ = 0;
    int64_t lastDigitAt_ = 0;
};

}  // namespace norla
