#pragma once
// The account's two windows and their timers: the sign-in window (MainTimer::SignInClose closes
// it half a second after a sign-in) and the user center (MainTimer::SignOut signs out after its
// sign-out link). The
// application owns one instance and routes "user://login" and "user://userinfo" to it.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

#include "player/account/AccountSession.h"
#include "player/account/SignIn.h"
#include "player/core/DeviceIdentity.h"
#include "player/ui/account/SignInWindow.h"
#include "player/ui/account/UserCenterWindow.h"
#include "player/ui/window/MainTimers.h"

namespace norla {

struct AccountWindowsConfig {
    QWidget* owner = nullptr;  // the main window
    std::string userUrl;       // "userurl": sign-in page, sign-in API, user-center styles
    SignFunction sign;         // the parse module's getSign; empty signs with "0"
    // Shows the channel list as the new session sees it (local page when the own-list flag is
    // 1, else a refresh of the service's page).
    std::function<void()> refreshChannelList;
};

class AccountWindows {
  public:
    // `timers`, `session` and `identity` outlive the object.
    AccountWindows(AccountWindowsConfig config, MainTimers& timers, AccountSession& session,
                   const DeviceIdentity& identity);
    ~AccountWindows();
    AccountWindows(const AccountWindows&) = delete;
    AccountWindows& operator=(const AccountWindows&) = delete;

    // Shows the sign-in window, creating it on first use; an open one gets an empty label.
    void OpenSignInWindow();
    // Opens the user center unless it is open already.
    void OpenUserCenter();

    SignInWindow* SignInWindowIfOpen() const { return signInWindow_.data(); }
    UserCenterWindow* UserCenterIfOpen() const { return userCenter_.data(); }

  private:
    void OnSignInNavigate(std::string_view address);
    void SubmitSignIn(const std::string& address);
    void OnUserCenterBeforeNavigate(std::string_view address);
    void CloseSignInWindow();
    void SignOutNow();

    AccountWindowsConfig config_;
    // Receives queued calls; unlike the windows, it lives through every wait.
    QObject context_;
    MainTimers& timers_;
    AccountSession& session_;
    SignIn signIn_;
    QPointer<SignInWindow> signInWindow_;
    QPointer<UserCenterWindow> userCenter_;
};

}  // namespace norla
