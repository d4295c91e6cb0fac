#pragma once
// Requests to an Xtream Codes server. Blocking: run them on a worker. Login and info answers have
// the limits of API answers; the three big lists have the playlist cap and a longer deadline.
// Some panels answer 403 to any agent but a browser's: a request refused so is made once more
// with a browser's user agent, and the client keeps that agent for its later requests.
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "player/xtream/XtreamAccount.h"
#include "player/xtream/XtreamReplies.h"

#include <optional>

namespace norla {

// The most entries a big list gives (the same cap as a playlist's).
inline constexpr size_t kMostXtreamEntries = 200000;
inline constexpr std::chrono::seconds kXtreamListDeadline{60};
inline constexpr std::string_view kBrowserAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";

// The big lists, by their API action.
inline constexpr std::string_view kLiveCategories = "get_live_categories";
inline constexpr std::string_view kLiveStreams = "get_live_streams";
inline constexpr std::string_view kFilmCategories = "get_vod_categories";
inline constexpr std::string_view kFilms = "get_vod_streams";
inline constexpr std::string_view kSeriesCategories = "get_series_categories";
inline constexpr std::string_view kSeries = "get_series";

struct XtreamAnswer {
    bool ok = false;  // a 2xx answer within the limits
    long status = 0;
    std::string body;  // UTF-8 as sent
};

class XtreamClient {
  public:
    explicit XtreamClient(XtreamAccount account, bool browserAgent = false);

    XtreamLogin Login(int64_t now, std::stop_token stop = {});
    // An info answer: `action` with `extra` ("&vod_id=12"; built from tokens only).
    XtreamAnswer Info(std::string_view action, std::string_view extra, std::stop_token stop = {});
    // One of the big lists.
    XtreamAnswer List(std::string_view action, std::stop_token stop = {});
    // The status a stream address on the account's server answers with, reading no more than
    // the start of its body; 0 without an answer.
    long Probe(const std::string& address, std::stop_token stop = {});

    bool UsesBrowserAgent() const { return browserAgent_; }
    // The agent that works with this server; empty: the player's own.
    std::string UserAgent() const;
    const XtreamAccount& Account() const { return account_; }

  private:
    enum class Use { Api, BigList, Probe };
    XtreamAnswer Request(const std::string& address, Use use, std::stop_token stop);

    XtreamAccount account_;
    bool browserAgent_ = false;
};

// The timeshift form the server answers for that archive, the REST form tried first; nullopt
// when neither answers. The caller keeps it for the account.
std::optional<TimeshiftForm> ProbeTimeshift(XtreamClient& client, std::string_view streamId,
                                            int64_t startUtc, int64_t serverOffset, int minutes,
                                            std::stop_token stop = {});

}  // namespace norla
