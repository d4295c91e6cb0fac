#pragma once
// Readers of the answers of an Xtream Codes server's player_api.php. Texts come out in GBK; ids
// are kept as the text the server sent (they go into addresses only through the checks of
// XtreamAccount). Nothing here fails outward: an answer that is no such reply reads as empty or
// as a failed login with its reason.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norla {

enum class AccountStatus {
    Active,
    Expired,   // past its expiry date (whatever the status says) or said so
    Disabled,  // any other status the server gives ("Disabled", "Banned")
};

struct XtreamLogin {
    bool ok = false;
    std::string failure;  // "无法登录：<reason>" when not ok
    AccountStatus status = AccountStatus::Active;
    std::string statusText;  // as the server wrote it
    int64_t expires = 0;     // Unix seconds; 0: never
    int64_t activeConnections = 0;
    int64_t maxConnections = 0;        // 0: not said
    std::vector<std::string> formats;  // allowed output formats
    int64_t serverOffset = 0;          // seconds the server's clock is east of UTC
};

// A login that failed for `reason` (UTF-8): "无法登录：<reason>".
XtreamLogin FailedLogin(std::string_view reason);
// The login answer; `now` decides whether the account has expired.
XtreamLogin ReadLogin(std::string_view body, int64_t now);

// The account's state for the manager: "有效 · 连接 1/2", "已过期（2026-01-31）",
// "已停用（Banned）".
std::string AccountStateText(const XtreamLogin& login);

// Seconds east of UTC from "time_now" (the server's wall clock, "YYYY-MM-DD HH:MM:SS") against
// "timestamp_now", rounded to a quarter hour; 0 when either is missing.
int64_t ServerOffset(std::string_view timeNow, int64_t timestampNow);

struct XtreamCategory {
    std::string id;
    std::string name;
};

struct XtreamLiveStream {
    std::string id;
    std::string name;
    std::string icon;
    std::string guideId;  // epg_channel_id
    std::string categoryId;
    int64_t number = 0;
    bool archive = false;
    int64_t archiveDays = 0;
};

struct XtreamFilm {
    std::string id;
    std::string name;
    std::string cover;
    std::string categoryId;
    std::string extension;
    std::string rating;
    std::string year;
};

struct XtreamSeries {
    std::string id;
    std::string name;
    std::string cover;
    std::string categoryId;
    std::string plot;
    std::string rating;
    std::string year;
};

template <typename Item>
struct XtreamList {
    bool valid = false;   // the answer was a JSON list
    bool capped = false;  // more entries than the cap; the first ones are kept
    std::vector<Item> items;
};

// Big lists, read record by record; records without an id are left out. At most `maxEntries`.
XtreamList<XtreamCategory> ReadCategories(std::string_view body, size_t maxEntries);
XtreamList<XtreamLiveStream> ReadLiveStreams(std::string_view body, size_t maxEntries);
XtreamList<XtreamFilm> ReadFilms(std::string_view body, size_t maxEntries);
XtreamList<XtreamSeries> ReadSeriesList(std::string_view body, size_t maxEntries);

struct XtreamFilmInfo {
    bool valid = false;
    std::string id;
    std::string name;
    std::string extension;
    std::string plot;
    std::string cover;
    std::string year;
    std::string rating;
    int64_t durationSeconds = 0;
};
XtreamFilmInfo ReadFilmInfo(std::string_view body);

struct XtreamEpisode {
    std::string id;
    std::string title;
    std::string extension;
    int64_t season = 0;
    int64_t number = 0;
    int64_t durationSeconds = 0;
};

struct XtreamSeason {
    int64_t number = 0;
    std::string name;
    std::vector<XtreamEpisode> episodes;  // by episode number
};

struct XtreamSeriesInfo {
    bool valid = false;
    std::string name;
    std::string plot;
    std::string cover;
    std::vector<XtreamSeason> seasons;  // by season number; only seasons with episodes
};
XtreamSeriesInfo ReadSeriesInfo(std::string_view body);

// The episode after `episodeId` in play order (the next season's first after a season's last);
// nullptr at the end or for an unknown id.
const XtreamEpisode* NextEpisode(const XtreamSeriesInfo& info, std::string_view episodeId);

struct XtreamProgramme {
    std::string title;
    std::string description;
    int64_t start = 0;  // Unix seconds
    int64_t end = 0;
    bool archive = false;
};
// get_short_epg / get_simple_data_table: "epg_listings" as an array or an object, titles and
// descriptions base64 (taken as they stand when they are not). By start time.
std::vector<XtreamProgramme> ReadShortGuide(std::string_view body);

// Standard base64 (padding optional, line breaks skipped); nullopt for anything else.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace norla
