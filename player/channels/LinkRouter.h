#pragma once
// The contract between a channel page and the player: link addresses whose fragment is a small
// command language ("#user://...", "#vod:...", "#open('name').Play('address').Num('id')").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "player/platform/ChannelBrowser.h"

namespace norla {

// What a page link asks to play.
struct PlayRequest {
    std::string address;  // sources separated by "#"
    std::string title;
};

// What the routed links do; the user interface implements it.
class LinkActions {
  public:
    virtual ~LinkActions() = default;
    virtual void PersistListMode(int32_t mytv) = 0;  // stores "ismytv"
    virtual void ShowLocalChannelPage() = 0;
    virtual void ShowServerChannelPage() = 0;
    virtual void OpenSignIn() = 0;
    virtual void OpenUserCenter() = 0;
    // `origin` is the page's: a service page may not name local files.
    virtual void PlayAddress(std::string_view address, std::string_view title,
                             AddressOrigin origin) = 0;
    virtual void PlayParsedAddress(std::string_view address) = 0;
    // The star of the local page's channel with this link number.
    virtual void ToggleFavorite(int32_t linkId) = 0;
};

// The play request of a fragment, or nothing when it is not a play link.
std::optional<PlayRequest> ParsePlayLink(std::string_view fragment);

// Milliseconds of a monotonic clock.
using MillisecondClock = std::function<int64_t()>;
int64_t SteadyMilliseconds();

class LinkRouter : public NavigationObserver {
  public:
    static constexpr int64_t kLinkPauseMs = 1000;

    explicit LinkRouter(LinkActions& actions, MillisecondClock clock = SteadyMilliseconds);

    // Takes an address with a fragment and acts on it, unless a link was accepted less than a
    // second ago (that swallows the second navigation of a double click). An address holding a
    // control character is dropped. Never cancels.
    void OnBrowserBeforeNavigate(std::string_view address, AddressOrigin page) override;
    void RouteLink(std::string_view address, AddressOrigin page);

  private:
    LinkActions& actions_;
    MillisecondClock clock_;
    std::optional<int64_t> acceptedAt_;  // while set and younger than the pause, links wait
};

}  // namespace norla
