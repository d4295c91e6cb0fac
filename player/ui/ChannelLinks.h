#pragma once
// Routes the channel page's links: list switches, the account windows, and play requests.
#include <memory>
#include <string_view>

#include "player/account/AccountSession.h"
#include "player/channels/LinkRouter.h"
#include "player/ui/AccountWindows.h"

namespace norla {

class Application;

class ChannelLinks : public LinkActions {
  public:
    explicit ChannelLinks(Application& app);
    ~ChannelLinks() override;
    ChannelLinks(const ChannelLinks&) = delete;
    ChannelLinks& operator=(const ChannelLinks&) = delete;

    // True while the sign-in or the user-center window exists.
    bool AccountWindowOpen() const;
    NavigationObserver* Router() { return &router_; }

    void PersistListMode(int32_t mytv) override;
    void ShowLocalChannelPage() override;
    void ShowServerChannelPage() override;
    void OpenSignIn() override;
    void OpenUserCenter() override;
    void PlayAddress(std::string_view address, std::string_view title,
                     AddressOrigin origin) override;
    void PlayParsedAddress(std::string_view address) override;

  private:
    void RefreshChannelList();

    Application& app_;
    AccountSession session_;
    std::unique_ptr<AccountWindows> windows_;
    LinkRouter router_;
};

// Switches the channel area from the list chosen ("ismytv") to the other, and keeps the choice
// for the next start, as the list links of the pages do.
void SwitchChannelList(Application& app);

// Wires the channel page and the account windows into the application once its window and
// browser exist; keep it alive for the run.
class ChannelLinksInstaller {
  public:
    explicit ChannelLinksInstaller(Application& app);
    ChannelLinks* Links() const { return links_.get(); }

  private:
    ChannelLinks& Ensure();

    Application& app_;
    std::unique_ptr<ChannelLinks> links_;
};

}  // namespace norla
