#pragma once
// The embedded browser's cookie store, so that the service's pages open signed in.
// Texts are in code page 936.
#include <string_view>

namespace norla {

class CookieJar {
  public:
    virtual ~CookieJar() = default;
    // Sets the cookie `name`=`data` for the site at `siteUrl` (scheme and host, e.g.
    // "https://m.example.invalid").
    virtual void SetCookie(std::string_view siteUrl, std::string_view name,
                           std::string_view data) = 0;
};

}  // namespace norla
