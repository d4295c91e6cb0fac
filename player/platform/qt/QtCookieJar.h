#pragma once
// The cookie store of Qt WebEngine's default profile, which every embedded browser of the player
// uses. Cookie data in the old internet-library form: a value, optionally followed by attributes;
// data with an expiry in the past removes the cookie. Every cookie is HttpOnly, and Secure for an
// https site.
#include "player/platform/CookieJar.h"

namespace norla {

class QtCookieJar : public CookieJar {
  public:
    void SetCookie(std::string_view siteUrl, std::string_view name, std::string_view data) override;
};

}  // namespace norla
