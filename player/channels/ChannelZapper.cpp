/*
 * Chooses channels to play, like a television's channel buttons and number pad, and converts the
 * remembered last channel to and from its settings text. The current channel is held both by index
 * and by name and address, so CurrentIndex can find it again after the page list returned by
 * channels_ is rebuilt. Step takes any waiting addresses first and then wraps through the page.
 * Digit gathers a number that TakeDueNumber hands out once kNumberPauseMs passes without a new
 * digit. Played keeps the current channel in step with plays started elsewhere.
 */
#include "player/channels/ChannelZapper.h"

#include "player/core/Text.h"
#include "player/platform/MediaAddress.h"

namespace norla {
namespace {

// A page link hands its address over with spaces written "%20".
bool SameAddress(std::string_view played, std::string_view listed) {
    // For example, "a%20b" and "a b" count as the same address; the plain comparison avoids
    // building copies when the two already match.
    return played == listed || ReplaceAll(played, "%20", " ") == ReplaceAll(listed, "%20", " ");
}

// A matching name with a different address is another channel.
bool Is(const ChannelEntry& channel, std::string_view title, std::string_view address) {
    return channel.name == title && SameAddress(address, channel.address);
}

}  // namespace

std::string FormatRememberedChannel(std::string_view title, std::string_view address) {
    // A tab inside the title would end it early.
    return ReplaceAll(title, "\t", " ") + "\t" + std::string(address);
}

std::optional<RememberedChannel> ParseRememberedChannel(std::string_view stored) {
    const size_t tab = stored.find('\t');
    if (tab == std::string_view::npos)
        return std::nullopt;
    RememberedChannel channel{std::string(stored.substr(0, tab)),
                              std::string(stored.substr(tab + 1))};
    if (channel.address.empty() || HasControlCharacter(channel.title) ||
        HasControlCharacter(channel.address))
        return std::nullopt;
    return channel;
}

ChannelZapper::ChannelZapper(Channels channels, MillisecondClock clock)
    : channels_(std::move(channels)), clock_(std::move(clock)) {}

// If the entry at the stored index still matches, it is used; otherwise the page is scanned for
// the first entry with the same name and address. If none matches, there is no current channel.
std::optional<size_t> ChannelZapper::CurrentIndex() const {
    if (!index_)
        return std::nullopt;
    const std::vector<ChannelEntry>& channels = channels_();
    if (*index_ < channels.size() && Is(channels[*index_], name_, address_))
        return index_;
    for (size_t index = 0; index < channels.size(); ++index) {
        if (Is(channels[index], name_, address_))
            return index;
    }
    return std::nullopt;
}

// The index must be inside the page. The number is 1-based, so index 4 is number 5.
ZapChoice ChannelZapper::Choose(size_t index) {
    const ChannelEntry& channel = channels_()[index];
    index_ = index;
    name_ = channel.name;
    address_ = channel.address;
    return {static_cast<int32_t>(index + 1), channel};
}

void ChannelZapper::SetWaitingAddresses(std::vector<std::string> addresses) {
    // The list is stored reversed so pop_back takes the first: {a, b, c} is kept as c, b, a.
    waiting_.assign(addresses.rbegin(), addresses.rend());
}

std::optional<ZapChoice> ChannelZapper::Step(int step) {
    typed_ = 0;
    digits_ = 0;
    // A waiting address has number 0 and no name, and it leaves the current channel as it was.
    if (step > 0 && !waiting_.empty()) {
        ZapChoice next;
        next.channel.address = std::move(waiting_.back());
        waiting_.pop_back();
        return next;
    }
    const auto count = static_cast<int64_t>(channels_().size());
    if (count == 0)
        return std::nullopt;
    int64_t from = step > 0 ? -1 : count;  // so one step lands on the first or the last
    if (const std::optional<size_t> current = CurrentIndex())
        from = static_cast<int64_t>(*current);
    // The double modulo keeps negative sums in range. With 5 channels, stepping -1 from 0 gives
    // (-1 % 5 + 5) % 5 = 4, and stepping 3 from 4 gives 2.
    const int64_t to = ((from + step) % count + count) % count;
    return Choose(static_cast<size_t>(to));
}

int32_t ChannelZapper::Digit(int digit) {
    if (digit < 0 || digit > 9)
        return typed_;
    // After six digits, further digits are dropped but still restart the pause.
    if (digits_ < kMaxDigits) {
        typed_ = typed_ * 10 + digit;
        ++digits_;
    }
    lastDigitAt_ = clock_();
    return typed_;
}

int64_t ChannelZapper::MillisecondsUntilDue() const {
    if (digits_ == 0)
        return 0;
    // For example, a last digit at 10000 ms and a current time of 10900 ms leave 600 ms.
    const int64_t left = lastDigitAt_ + kNumberPauseMs - clock_();
    return left > 0 ? left : 0;
}

std::optional<TypedNumber> ChannelZapper::TakeDueNumber() {
    if (digits_ == 0 || MillisecondsUntilDue() > 0)
        return std::nullopt;
    // The typed number is cleared even when it names no channel. With 10 channels, 12 or 0 comes
    // back without a choice.
    TypedNumber taken{typed_, std::nullopt};
    typed_ = 0;
    digits_ = 0;
    if (taken.number >= 1 && static_cast<size_t>(taken.number) <= channels_().size())
        taken.choice = Choose(static_cast<size_t>(taken.number - 1));
    return taken;
}

void ChannelZapper::Played(std::string_view title, std::string_view address) {
    // Keeping a current channel that already matches stops a duplicate entry earlier in the page
    // from taking its place.
    if (const std::optional<size_t> current = CurrentIndex()) {
        if (Is(channels_()[*current], title, address))
            return;
    }
    // The index is cleared first, so a play that matches no page entry leaves no current channel.
    index_.reset();
    const std::vector<ChannelEntry>& channels = channels_();
    for (size_t index = 0; index < channels.size(); ++index) {
        if (Is(channels[index], title, address)) {
            Choose(index);
            return;
        }
    }
}

int32_t ChannelZapper::CurrentNumber() const {
    const std::optional<size_t> current = CurrentIndex();
    return current ? static_cast<int32_t>(*current + 1) : 0;
}

}  // namespace norla
