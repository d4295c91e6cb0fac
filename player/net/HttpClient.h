#pragma once
// The one blocking HTTP request operation of the player. Every failure gives an empty result;
// FetchBytes and its kin never look at the status code, Fetch reports it.
//
// Each request has limits by its use: a cap on the body (and on the body once a gzip layer is
// undone), a stall rule (nothing moved for 5 s), and either an overall deadline (texts and API
// answers) or a minimum speed (pages and files). Past a limit the request fails. Certificates
// are always verified, and once a request has reached https no redirect takes it back to http.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace norla {

enum class HttpUse {
    kText,  // texts and API answers
    kPage,  // pages and playlists
    kFile,  // programme guides, programs and other files
};

struct HttpLimits {
    std::size_t maxBody = 0;                // bytes as they come off the wire
    std::size_t maxDecoded = 0;             // bytes once a gzip layer is undone
    std::chrono::milliseconds deadline{0};  // the whole request; zero: none
    long minSpeed = 0;                      // bytes per second; zero: no speed rule
    std::chrono::seconds speedWindow{0};    // how long the speed may stay below minSpeed
};

HttpLimits LimitsFor(HttpUse use);

struct HttpRequest {
    std::string url;
    std::string method;     // empty: "GET"
    std::string body;       // empty: no body
    std::string userAgent;  // empty: "Norla/1.0"
    std::string referer;
    std::string cookie;
    int raw = 0;  // 0: convert a UTF-8 answer to code page 936
    HttpUse use = HttpUse::kText;
    std::optional<HttpLimits> limits{};  // replaces the limits of `use` (a file's own cap)
    std::string caFile{};  // PEM certificates to trust instead of the system's; empty: the system's
    std::stop_token stop{};  // a stop requested on it ends the transfer within a second, failed
    // When set, the body goes here piece by piece as it comes, exactly as sent (no gzip layer
    // undone, no conversion), and the reply's body stays empty: a large file never sits in
    // memory. False from it ends the transfer, failed.
    std::function<bool(std::string_view piece)> sink{};
    std::string logAs{};  // the address as the log shows it (secrets hidden); empty: url
};

struct HttpReply {
    bool ok = false;  // the transfer completed within its limits
    long status = 0;  // the final answer's status code; 0 without an answer
    std::string body;

    bool Succeeded() const { return ok && status >= 200 && status < 300; }
};

// The answer with its status; the body as FetchBytes gives it.
HttpReply Fetch(const HttpRequest& request);
std::string FetchBytes(const HttpRequest& request);
std::string FetchText(const HttpRequest& request);
std::string FetchUrl(std::string_view url);
bool IsUtf8Text(std::string_view bytes);
std::string Utf8ToLocal(std::string_view bytes);

}  // namespace norla
