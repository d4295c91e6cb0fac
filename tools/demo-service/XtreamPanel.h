#pragma once
// An Xtream Codes server on the demo service: player_api.php (login, live, films, series, short
// guide), xmltv.php, and the live, film, episode and archive streams, for the accounts below.
// Answers are written the way panels in the field write them: ids and numbers partly as strings,
// an "epg_listings" object for one channel, base64 guide titles.
#include <httplib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norla::demo {

struct XtreamUser {
    std::string user;
    std::string password;
    std::string status;     // "Active" also for the expired one, as panels do
    int64_t expiresIn = 0;  // seconds from now; negative: expired
    std::vector<std::string> formats;
};

// demo/demo123 (active, m3u8 and ts), expired/demo123 (expired yesterday), tsonly/demo123.
const std::vector<XtreamUser>& XtreamUsers();

struct XtreamPanelOptions {
    std::string prefix;                         // the server's path under the host ("" or "/panel")
    bool browserAgentOnly = false;              // 403 to any user agent not starting "Mozilla/"
    bool restTimeshift = true;                  // false: only timeshift.php answers
    int64_t serverOffset = 8 * 3600;            // the server's clock, east of UTC
    std::string liveClipPrefix = "/live/seg/";  // where the live clips' segments are served
    std::string filmAddress = "/vod/film.mp4";  // what films and episodes redirect to
    // Answers a timeshift request the archive holds: the channel's clip name and the start asked
    // for (Unix seconds). Empty: the live clip stands in.
    std::function<void(std::string_view clip, int64_t start, httplib::Response& response)> archive;
};

// The stream ids of the demo panel.
inline constexpr std::string_view kXtreamArchiveStream = "101";

class XtreamPanel {
  public:
    explicit XtreamPanel(XtreamPanelOptions options) : options_(std::move(options)) {}

    // Adds the routes to `server`; the panel must outlive it.
    void Attach(httplib::Server& server);

  private:
    bool Refused(const httplib::Request& request, httplib::Response& response) const;
    void Api(const httplib::Request& request, httplib::Response& response) const;
    void Stream(const httplib::Request& request, httplib::Response& response) const;

    XtreamPanelOptions options_;
};

}  // namespace norla::demo
