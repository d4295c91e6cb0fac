/*
 * Connects the channel browser and the account windows to the channel pages and the address
 * intake. The router becomes the browser's observer and sends page actions here; plays go to the
 * intake and list changes go to the pages. The list mode is kept both in the settings record and
 * in the store: switching reads the store and writes both. The account windows share the session
 * and reload the list through this object, and their timers are stopped before it goes.
 */
#include "player/ui/app/ChannelLinks.h"

#include "player/channels/ChannelPage.h"
#include "player/core/Settings.h"
#include "player/core/SettingsStore.h"
#include "player/platform/qt/QtChannelBrowser.h"
#include "player/sources/AddressIntake.h"
#include "player/ui/window/MainWindow.h"
#include "player/xtream/XtreamLines.h"

namespace norla {

ChannelLinks::ChannelLinks(ChannelLinksParts parts, SignFunction sign)
    : parts_(parts),
      session_(parts.settings, parts.store, parts.cookies, parts.settings.hosts.mobileUrl),
      router_(*this) {
    AccountWindowsConfig config;
    config.owner = &parts.window;
    config.userUrl = parts.settings.hosts.userUrl;
    config.sign = std::move(sign);
    // The windows are owned by this object, so the captured pointer lives at least as long as they
    // do.
    config.refreshChannelList = [this] { RefreshChannelList(); };
    windows_ = std::make_unique<AccountWindows>(std::move(config), parts.window.Timers(), session_,
                                                parts.identity);
}

ChannelLinks::~ChannelLinks() {
    // The account timers call into the windows object.
    parts_.window.Timers().Stop(MainTimer::SignInClose);
    parts_.window.Timers().Stop(MainTimer::SignOut);
}

void ChannelLinks::AttachBrowser(QtChannelBrowser& browser) {
    browser.SetObserver(&router_);
    // The service's list pages play channels through their scripts as well as through links.
    browser.SetPageTrust({{parts_.settings.hosts.mobileUrl, parts_.settings.hosts.userUrl}, true});
}

bool ChannelLinks::AccountWindowOpen() const {
    return windows_->SignInWindowIfOpen() != nullptr || windows_->UserCenterIfOpen() != nullptr;
}

void ChannelLinks::PersistListMode(int32_t mytv) {
    parts_.settings.mytv = mytv;
    WriteSetting(parts_.store, setting::kMyTv, mytv);
}

// Reads the store, not the settings record; any stored value other than 1 counts as the server
// list.
bool ChannelLinks::LocalListChosen() const {
    return ReadSetting(parts_.store, setting::kMyTv) == 1;
}

void ChannelLinks::SwitchList() {
    // For example, a stored 1 becomes 0 and shows the server page, while 0 or any other value
    // becomes 1 and shows the local page.
    const int32_t mytv = LocalListChosen() ? 0 : 1;
    PersistListMode(mytv);
    if (mytv == 1)
        ShowLocalChannelPage();
    else
        ShowServerChannelPage();
}

void ChannelLinks::ShowLocalChannelPage() {
    parts_.pages.ShowLocalChannelPage();
}

void ChannelLinks::ShowServerChannelPage() {
    parts_.pages.ShowServerChannelPage();
}

void ChannelLinks::OpenSignIn() {
    windows_->OpenSignInWindow();
}

void ChannelLinks::OpenUserCenter() {
    windows_->OpenUserCenter();
}

void ChannelLinks::PlayAddress(std::string_view address, std::string_view title,
                               AddressOrigin origin) {
    parts_.intake.PlayAddress(WithNamedXtreamItems(address), title, origin);
}

void ChannelLinks::PlayParsedAddress(std::string_view address) {
    parts_.intake.PlayParsedAddress(address);
}

void ChannelLinks::ToggleFavorite(int32_t linkId) {
    parts_.pages.ToggleFavorite(linkId);
}

void ChannelLinks::RefreshChannelList() {
    // Follows the settings record, which PersistListMode keeps equal to the stored mode.
    if (parts_.settings.mytv == 1) {
        parts_.pages.ShowLocalChannelPage();
    } else {
        parts_.pages.RefreshChannelPage();
    }
}

}  // namespace norla
