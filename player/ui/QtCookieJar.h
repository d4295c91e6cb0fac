#pragma once
// The embedded browser's cookie store (the default web profile).
#include "player/platform/CookieJar.h"

namespace norla {

class QtCookieJar : public CookieJar {
  public:
    void SetCookie(std::string_view siteUrl, std::string_view name, std::string_view data) override;
};

}  // namespace norla
