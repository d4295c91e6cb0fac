#pragma once
// The signed-in state: the session fields of PlayerSettings, the stored login, and the cookie
// "sessionid" that signs the service's pages in. Only StoreSession changes them.
#include <cstdint>
#include <string>
#include <string_view>

#include "player/core/PlayerSettings.h"
#include "player/core/SettingsStore.h"
#include "player/platform/CookieJar.h"

namespace norla {

// Cookie data that removes the cookie.
inline constexpr std::string_view kExpiredCookieData = "; expires=Thu, 01-Jan-1970 00:00:00 GMT";

// At start: a stored session signs the service's pages in, as the cookie "sessionid" for the
// "mobileurl" site. Signed out, nothing is set.
void HandSessionToBrowser(const PlayerSettings& settings, CookieJar& cookies);

class AccountSession {
  public:
    // `cookieSiteUrl` is the "mobileurl" setting. All four outlive the object.
    AccountSession(PlayerSettings& settings, SettingsStore& store, CookieJar& cookies,
                   std::string cookieSiteUrl);

    // Sets the session in memory, persists it ("phone", "tstime", "viptime", "usertype", then
    // "sessionid" protected) and sets or removes the cookie. Empty texts and zeros sign out.
    void StoreSession(std::string_view phone, std::string_view sign, int32_t level, int64_t tsTime,
                      int64_t vipTime);
    void SignOut() { StoreSession("", "", 0, 0, 0); }

    bool SignedIn() const { return !settings_.sessionId.empty(); }
    const PlayerSettings& Settings() const { return settings_; }

  private:
    PlayerSettings& settings_;
    SettingsStore& store_;
    CookieJar& cookies_;
    std::string cookieSiteUrl_;
};

}  // namespace norla
