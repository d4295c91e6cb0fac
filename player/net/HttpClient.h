#pragma once
// The one blocking HTTP request operation of the player. Every failure gives an empty result;
// the status code is never looked at.
#include <string>
#include <string_view>

namespace norla {

struct HttpRequest {
    std::string url;
    std::string method;     // empty: "GET"
    std::string body;       // empty: no body
    std::string userAgent;  // empty: "Norla/1.0"
    std::string referer;
    std::string cookie;
    int raw = 0;  // 0: convert a UTF-8 answer to code page 936
};

std::string FetchBytes(const HttpRequest& request);
std::string FetchText(const HttpRequest& request);
std::string FetchUrl(std::string_view url);
bool IsUtf8Text(std::string_view bytes);
std::string Utf8ToLocal(std::string_view bytes);

}  // namespace norla
