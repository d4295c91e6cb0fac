/*
 * Connects the channel page's links to the application. ChannelLinks owns the account session, the
 * account windows and a link router that calls back into it. It forwards list switches to the
 * channel pages and play requests to the address intake. ChannelLinksInstaller creates it lazily,
 * on the first sign-in request or when a browser is created, so the window and settings store it
 * reads already exist by then.
 */
#include "player/ui/ChannelLinks.h"

#include "player/core/Settings.h"
#include "player/platform/qt/QtChannelBrowser.h"
#include "player/ui/Application.h"
#include "player/ui/MainWindow.h"

namespace norla {

ChannelLinks::ChannelLinks(Application& app)
    : app_(app),
      session_(app.Settings(), app.Store(), app.Cookies(),
               ReadHostSetting(app.Store(), "mobileurl")),
      router_(*this) {
    // The windows get a refresh callback that reads the list mode when it is called, so an account
    // change reloads whichever list is chosen at that moment.
    AccountWindowsConfig config;
    config.owner = app.Window();
    config.userUrl = ReadHostSetting(app.Store(), "userurl");
    config.sign = app.RequestSigner();
    config.refreshChannelList = [this] { RefreshChannelList(); };
    windows_ = std::make_unique<AccountWindows>(std::move(config), app.Window()->Timers(), session_,
                                                app.Identity());
}

ChannelLinks::~ChannelLinks() {
    // The account timers call into the windows object.
    if (MainWindow* window = app_.Window()) {
        window->Timers().Stop(kSignInCloseTimer);
        window->Timers().Stop(kSignOutTimer);
    }
}

bool ChannelLinks::AccountWindowOpen() const {
    return windows_->SignInWindowIfOpen() != nullptr || windows_->UserCenterIfOpen() != nullptr;
}

void ChannelLinks::PersistListMode(int32_t mytv) {
    app_.Settings().mytv = mytv;
    WriteSetting(app_.Store(), setting::kMyTv, mytv);
}

void ChannelLinks::ShowLocalChannelPage() {
    app_.Pages().ShowLocalChannelPage();
}

void ChannelLinks::ShowServerChannelPage() {
    app_.Pages().ShowServerChannelPage();
}

void ChannelLinks::OpenSignIn() {
    windows_->OpenSignInWindow();
}

void ChannelLinks::OpenUserCenter() {
    windows_->OpenUserCenter();
}

void ChannelLinks::PlayAddress(std::string_view address, std::string_view title,
                               AddressOrigin origin) {
    app_.Intake().PlayAddress(address, title, origin);
}

void ChannelLinks::PlayParsedAddress(std::string_view address) {
    app_.Intake().PlayParsedAddress(address);
}

void ChannelLinks::RefreshChannelList() {
    // A mytv of 1 means the local list, which is shown afresh; any other value reloads the service
    // channel page.
    if (app_.Settings().mytv == 1) {
        app_.Pages().ShowLocalChannelPage();
    } else {
        app_.Pages().RefreshChannelPage();
    }
}

void SwitchChannelList(Application& app) {
    // From the list chosen, not the one shown: while the local page stands in for a service
    // list that cannot be reached, this settles on the local list.
    const int32_t mytv = ReadSetting(app.Store(), setting::kMyTv) == 1 ? 0 : 1;
    WriteSetting(app.Store(), setting::kMyTv, mytv);
    if (mytv == 1)
        app.Pages().ShowLocalChannelPage();
    else
        app.Pages().ShowServerChannelPage();
}

ChannelLinksInstaller::ChannelLinksInstaller(Application& app) : app_(app) {
    app.Hooks().openSignInWindow = [this] { Ensure().OpenSignIn(); };
    // Each new browser gets the router as its observer and trusts pages from the mobile and user
    // hosts read from the store.
    app.Hooks().browserCreated = [this, &app](QtChannelBrowser& browser) {
        browser.SetObserver(Ensure().Router());
        browser.SetPageTrust(
            {{ReadHostSetting(app.Store(), "mobileurl"), ReadHostSetting(app.Store(), "userurl")}});
    };
}

ChannelLinks& ChannelLinksInstaller::Ensure() {
    // Built once and kept; both hooks and Links() share this single instance.
    if (!links_)
        links_ = std::make_unique<ChannelLinks>(app_);
    return *links_;
}

}  // namespace norla
