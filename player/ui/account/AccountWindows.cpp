#include "player/ui/account/AccountWindows.h"

#include <QTimer>
#include <QUrl>

#include "player/channels/UserCenterPage.h"
#include "player/platform/qt/QtText.h"
#include "player/platform/qt/WorkerWait.h"

namespace norla {
namespace {

// The user-center page's own address: a page on the user host.
std::string UserCenterAddress(std::string_view userUrl) {
    QUrl url(FromLocal(userUrl));
    url.setPath(QStringLiteral("/user/center.html"));
    url.setQuery(QString());
    url.setFragment(QString());
    return ToLocal(url.toString());
}

}  // namespace

AccountWindows::AccountWindows(AccountWindowsConfig config, MainTimers& timers,
                               AccountSession& session, const DeviceIdentity& identity)
    : config_(std::move(config)),
      timers_(timers),
      session_(session),
      signIn_(session, identity, config_.userUrl, config_.sign, RunWorkerWait) {}

AccountWindows::~AccountWindows() {
    delete signInWindow_.data();
    delete userCenter_.data();
}

void AccountWindows::OpenSignInWindow() {
    if (signInWindow_) {
        signInWindow_->SetStatus("");
        signInWindow_->show();
        signInWindow_->raise();
        return;
    }
    signInWindow_ = new SignInWindow(config_.owner, config_.userUrl + "/user/login.html?ver=2",
                                     [this](std::string_view a) { OnSignInNavigate(a); });
    // The sign-in page submits through its own script.
    signInWindow_->Browser()->SetPageTrust({{config_.userUrl}, true});
    signInWindow_->show();
}

void AccountWindows::OnSignInNavigate(std::string_view address) {
    // Leave the browser's notification before waiting on the request: the window may be
    // closed and deleted during the wait.
    QTimer::singleShot(0, &context_,
                       [this, address = std::string(address)] { SubmitSignIn(address); });
}

void AccountWindows::SubmitSignIn(const std::string& address) {
    // The window may be closed while the request runs; the label goes with it.
    const QPointer<SignInWindow> window = signInWindow_;
    const bool signedIn = signIn_.SubmitSignIn(address, [window](std::string_view text) {
        if (window)
            window->SetStatus(text);
    });
    if (signedIn)
        timers_.Start(MainTimer::SignInClose, 500, [this] {
            timers_.Stop(MainTimer::SignInClose);
            CloseSignInWindow();
            if (config_.refreshChannelList)
                config_.refreshChannelList();
        });
}

void AccountWindows::CloseSignInWindow() {
    if (signInWindow_)
        signInWindow_->close();
}

void AccountWindows::OpenUserCenter() {
    if (userCenter_)
        return;
    userCenter_ = new UserCenterWindow(
        config_.owner, [this](std::string_view a) { OnUserCenterBeforeNavigate(a); });
    userCenter_->Browser()->SetPageTrust({{config_.userUrl}});
    // A real address on the user host keeps "#..." links inside the page and lets its style
    // sheets load from their own origin.
    userCenter_->FillUserCenter(BuildUserCenterPage(session_.Settings(), config_.userUrl),
                                UserCenterAddress(config_.userUrl));
    userCenter_->show();
}

void AccountWindows::OnUserCenterBeforeNavigate(std::string_view address) {
    if (!IsSignOutLink(address))
        return;
    timers_.Start(MainTimer::SignOut, 100, [this] { SignOutNow(); });
}

void AccountWindows::SignOutNow() {
    timers_.Stop(MainTimer::SignOut);
    if (userCenter_)
        userCenter_->close();
    session_.SignOut();
    if (config_.refreshChannelList)
        config_.refreshChannelList();
}

}  // namespace norla
