#pragma once
// Routes the channel page's links: list switches, the account windows, and play requests.
#include <memory>
#include <string_view>

#include "player/account/AccountSession.h"
#include "player/channels/LinkRouter.h"
#include "player/ui/account/AccountWindows.h"

namespace norla {

class AddressIntake;
class ChannelPages;
class MainWindow;
class QtChannelBrowser;
class SettingsStore;

// What the links act on; all of it outlives the ChannelLinks object.
struct ChannelLinksParts {
    MainWindow& window;
    PlayerSettings& settings;
    SettingsStore& store;
    CookieJar& cookies;
    const DeviceIdentity& identity;
    ChannelPages& pages;
    AddressIntake& intake;
};

class ChannelLinks : public LinkActions {
  public:
    // `sign` signs a sign-in request; it may run on a worker that outlives this object.
    ChannelLinks(ChannelLinksParts parts, SignFunction sign);
    ~ChannelLinks() override;
    ChannelLinks(const ChannelLinks&) = delete;
    ChannelLinks& operator=(const ChannelLinks&) = delete;

    // True while the sign-in or the user-center window exists.
    bool AccountWindowOpen() const;
    // Routes the browser's links here and tells it which pages it may trust.
    void AttachBrowser(QtChannelBrowser& browser);

    void PersistListMode(int32_t mytv) override;
    void ShowLocalChannelPage() override;
    void ShowServerChannelPage() override;
    void OpenSignIn() override;
    void OpenUserCenter() override;
    void PlayAddress(std::string_view address, std::string_view title,
                     AddressOrigin origin) override;
    void PlayParsedAddress(std::string_view address) override;
    void ToggleFavorite(int32_t linkId) override;

    // Switches from the list chosen ("ismytv") to the other, and keeps the choice for the next
    // start, as the list links of the pages do. From the list chosen, not the one shown: while
    // the local page stands in for a service list that cannot be reached, this settles on the
    // local list.
    void SwitchList();
    // True while the local list is the one chosen.
    bool LocalListChosen() const;

  private:
    void RefreshChannelList();

    ChannelLinksParts parts_;
    AccountSession session_;
    std::unique_ptr<AccountWindows> windows_;
    LinkRouter router_;
};

}  // namespace norla
