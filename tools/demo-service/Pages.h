#pragma once
// The HTML pages and style sheets of the demo TV service (UTF-8).
#include <string>
#include <string_view>

namespace norla::demo {

// The sign-in page: its form hands phone and password to the player through the fragment
// "#user://send('PHONE','PASSWORD')".
std::string LoginPage();

// The service's channel list. `phone` is the signed-in phone number, empty when signed out;
// `base` is the service's own address ("http://127.0.0.1:PORT").
std::string ListPage(std::string_view phone, std::string_view base);

// A video site page with a video element, for web-page addresses.
std::string VodPage(std::string_view film);

std::string WeuiStyle();
std::string PublicStyle();

}  // namespace norla::demo
