/*
 * Keeps the signed-in state through references to the settings, their store and the browser's
 * cookies. StoreSession writes memory first, then the store, then the cookie.
 */
#include "player/account/AccountSession.h"

#include <utility>

#include "player/core/Settings.h"

namespace norla {

AccountSession::AccountSession(PlayerSettings& settings, SettingsStore& store, CookieJar& cookies,
                               std::string cookieSiteUrl)
    : settings_(settings),
      store_(store),
      cookies_(cookies),
      cookieSiteUrl_(std::move(cookieSiteUrl)) {}

// Uses the mobileUrl host setting as the cookie's site. An empty session sets nothing.
void HandSessionToBrowser(const PlayerSettings& settings, CookieJar& cookies) {
    if (!settings.sessionId.empty())
        cookies.SetCookie(settings.hosts.mobileUrl, "sessionid", settings.sessionId);
}

void AccountSession::StoreSession(std::string_view phone, std::string_view sign, int32_t level,
                                  int64_t tsTime, int64_t vipTime) {
    settings_.phone = phone;
    settings_.sessionId = sign;
    settings_.tsTime = tsTime;
    settings_.vipTime = vipTime;
    settings_.userType = level;
    // A failed write keeps the new session for this run; the next run reads the old one.
    PersistSession(store_, settings_);
    // An empty session writes the expired data, which removes the cookie instead of setting an
    // empty one.
    cookies_.SetCookie(
        cookieSiteUrl_, "sessionid",
        settings_.sessionId.empty() ? kExpiredCookieData : std::string_view(settings_.sessionId));
}

}  // namespace norla
