/*
 * Turns the fragment of a page link into one call on LinkActions. OnBrowserBeforeNavigate drops
 * addresses with control characters and links that come within kLinkPauseMs of the last accepted
 * one, then hands the rest to RouteLink. RouteLink matches the fragment's prefix, in a fixed
 * order, to an action. Play links in either of two script forms are parsed by ParsePlayLink into
 * an address and a title. The only state kept between calls is the time of the last accepted link.
 */
#include "player/channels/LinkRouter.h"

#include <charconv>
#include <chrono>

#include "player/channels/ChannelPage.h"
#include "player/core/Text.h"

namespace norla {
namespace {

PlayRequest MakeRequest(std::string_view fragment, std::string_view addressMarker,
                        std::string_view titleMarker) {
    PlayRequest request;
    // The address runs from its marker to the next "')", and "|$|" becomes "#", the separator of
    // sources; for example "Play('a|$|b')" gives "a#b". In the title only "%20" is turned back
    // into a space.
    request.address = ReplaceAll(TextBetween(fragment, addressMarker, "')"), "|$|", "#");
    request.title = ReplaceAll(TextBetween(fragment, titleMarker, "')"), "%20", " ");
    return request;
}

// A link number: decimal digits only, within range.
std::optional<int32_t> LinkNumber(std::string_view text) {
    int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The empty check must come before front(). from_chars takes a leading '-' for a signed type,
    // so it is refused here. A partial parse ("12x") or a value past int32_t (result_out_of_range)
    // also gives nothing.
    if (text.empty() || text.front() == '-' || error != std::errc() ||
        end != text.data() + text.size())
        return std::nullopt;
    return number;
}

}  // namespace

std::optional<PlayRequest> ParsePlayLink(std::string_view fragment) {
    // Both markers of a form must be present; the open/Play form is tried before the
    // VideoName/VideoPlay form.
    if (ContainsText(fragment, "open('") && ContainsText(fragment, "Play('"))
        return MakeRequest(fragment, "Play('", "open('");
    if (ContainsText(fragment, "VideoName('") && ContainsText(fragment, "VideoPlay('"))
        return MakeRequest(fragment, "VideoPlay('", "VideoName('");
    return std::nullopt;
}

int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LinkRouter::LinkRouter(LinkActions& actions, MillisecondClock clock)
    : actions_(actions), clock_(std::move(clock)) {}

void LinkRouter::OnBrowserBeforeNavigate(std::string_view address, AddressOrigin page) {
    if (HasControlCharacter(address))
        return;
    // The time is read before the fragment check, so any navigation within the pause is ignored,
    // with or without a fragment. Example: a link accepted at 5000 ms swallows one at 5600 ms, and
    // one at 6000 ms passes, since 6000 - 5000 is not below 1000.
    const int64_t now = clock_();
    if (acceptedAt_ && now - *acceptedAt_ < kLinkPauseMs)
        return;
    // Once the pause is over the mark is cleared, so an address without a usable fragment leaves
    // no pause behind it.
    acceptedAt_.reset();
    const size_t hash = FindText(address, "#");
    // An address that begins with "#" has nothing before the fragment and is ignored, like one
    // without a "#".
    if (hash == std::string_view::npos || hash == 0)
        return;
    acceptedAt_ = now;
    RouteLink(address, page);
}

void LinkRouter::RouteLink(std::string_view address, AddressOrigin page) {
    const size_t hash = FindText(address, "#");
    if (hash == std::string_view::npos)
        return;
    const std::string_view fragment = address.substr(hash + 1);
    // Prefixes are tested in this order, and the first match wins; a fragment matching none of
    // them and not a play link does nothing.
    if (StartsWith(fragment, "user://mytv")) {
        actions_.PersistListMode(1);
        actions_.ShowLocalChannelPage();
    } else if (StartsWith(fragment, "user://chlist")) {
        actions_.PersistListMode(0);
        actions_.ShowServerChannelPage();
    } else if (StartsWith(fragment, "user://login")) {
        actions_.OpenSignIn();
    } else if (StartsWith(fragment, "user://userinfo")) {
        actions_.OpenUserCenter();
    } else if (StartsWith(fragment, kFavoriteLink)) {
        // Only the player's own page writes the favorites file.
        const std::optional<int32_t> id = LinkNumber(fragment.substr(kFavoriteLink.size()));
        // A malformed link number or a link from any origin other than User is ignored.
        if (page == AddressOrigin::User && id)
            actions_.ToggleFavorite(*id);
    } else if (StartsWith(fragment, "vod:")) {
        // The whole fragment, "vod:" included, is passed on.
        actions_.PlayParsedAddress(fragment);
    } else if (const std::optional<PlayRequest> request = ParsePlayLink(fragment)) {
        actions_.PlayAddress(request->address, request->title, page);
    }
}

}  // namespace norla
