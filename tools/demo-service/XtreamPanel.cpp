/*
 * Imitates an Xtream-style IPTV panel over httplib. Attach registers the API, guide, stream,
 * timeshift and cover routes under options_.prefix, and every route except the cover is checked
 * first by Refused. Api answers JSON actions from the fixed tables kChannels, kEpisodes and
 * kFilmIds. Stream checks the same XtreamUsers accounts, then redirects to clips, serves a live
 * HLS playlist, or hands archive requests to options_.archive. Timestamps stay Unix seconds, while
 * clock text is shifted by options_.serverOffset to show the server's own time zone.
 */
#include "tools/demo-service/XtreamPanel.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "tools/demo-service/Guide.h"
#include "tools/demo-service/LivePlaylist.h"

namespace norla::demo {
namespace {

using Json = nlohmann::json;

constexpr const char* kJson = "application/json; charset=utf-8";
// 86400 seconds; it scales account lifetimes and the archive window.
constexpr int64_t kDay = 24 * 3600;

// One live channel: id is matched against stream_id and URL path ids, category against
// category_id, guideId names a channel of the demo guide, and clip names the folder under
// options_.liveClipPrefix.
struct PanelChannel {
    const char* id;
    const char* name;
    const char* category;
    const char* guideId;  // channels of the demo guide
    const char* clip;
    // Decides tv_archive, the timeshift window, has_archive and whether ShortGuide returns
    // listings as an object.
    int archiveDays;  // 0: no archive
};

// Only channel 101 has an archive (3 days); the others answer timeshift with 404.
constexpr PanelChannel kChannels[] = {
    {"101", "演示新闻", "1", "public", "news", 3},
    {"102", "演示财经", "1", "backup", "public", 0},
    {"201", "演示体育", "2", "agent", "sports", 0},
};

struct PanelEpisode {
    const char* id;
    int season;
    int number;
    const char* title;
};

// Season 1 has two episodes and season 2 one; the ids are what series stream URLs name.
constexpr PanelEpisode kEpisodes[] = {
    {"4001", 1, 1, "第一集"},
    {"4002", 1, 2, "第二集"},
    {"4003", 2, 1, "新的开始"},
};

// The only ids served as movies; get_vod_info and movie URLs accept nothing else.
constexpr const char* kFilmIds[] = {"1001", "1002"};
// Served under the panel's prefix with no user check.
constexpr const char* kCoverPath = "/images/cover.png";

// A 2x3 PNG: the smallest picture a cover can be.
constexpr unsigned char kCoverPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x36,
    0x88, 0x49, 0xD6, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
    0xCF, 0xC0, 0x00, 0x44, 0x0C, 0x28, 0x14, 0x00, 0x44, 0xD0, 0x05, 0xFB, 0xA4, 0xCF, 0xDE,
    0x80, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// The single series; get_series_info answers only this id.
constexpr const char* kSeriesId = "3001";

// Formats in UTC through gmtime_r, so callers add serverOffset first when they want the server's
// local time.
std::string ClockText(int64_t at, const char* format) {
    const auto when = static_cast<std::time_t>(at);
    std::tm t{};
    gmtime_r(&when, &t);
    char text[64];
    std::strftime(text, sizeof text, format, &t);
    return text;
}

// Exact string comparison: "101" matches, while "0101" or " 101" do not.
const PanelChannel* FindChannel(std::string_view id) {
    for (const PanelChannel& channel : kChannels) {
        if (id == channel.id)
            return &channel;
    }
    return nullptr;
}

bool IsFilm(std::string_view id) {
    for (const char* film : kFilmIds) {
        if (id == film)
            return true;
    }
    return false;
}

bool IsEpisode(std::string_view id) {
    for (const PanelEpisode& episode : kEpisodes) {
        if (id == episode.id)
            return true;
    }
    return false;
}

// Both name and password must match one entry; an expired account is still found, and callers
// check expiresIn themselves.
const XtreamUser* FindUser(std::string_view user, std::string_view password) {
    for (const XtreamUser& known : XtreamUsers()) {
        if (known.user == user && known.password == password)
            return &known;
    }
    return nullptr;
}

// An empty category lists every channel; num counts only listed channels, so category "2" gives
// channel 201 the num "1".
Json LiveStreams(std::string_view category) {
    Json list = Json::array();
    int number = 1;
    for (const PanelChannel& channel : kChannels) {
        if (!category.empty() && category != channel.category)
            continue;
        // As panels do: some ids as numbers, some as strings; numbers as strings.
        Json id = channel.archiveDays > 0 ? Json(std::stoi(channel.id)) : Json(channel.id);
        // The same fields vary in type between channels: stream_id is the number 101 for the
        // archive channel but the string "102" elsewhere, tv_archive_duration is a string such as
        // "3" or "0", and category_ids holds numbers.
        list.push_back({{"num", std::to_string(number++)},
                        {"name", channel.name},
                        {"stream_type", "live"},
                        {"stream_id", id},
                        {"stream_icon", ""},
                        {"epg_channel_id", channel.guideId},
                        {"added", "1700000000"},
                        {"category_id", channel.category},
                        {"custom_sid", nullptr},
                        {"tv_archive", channel.archiveDays > 0 ? 1 : 0},
                        {"direct_source", ""},
                        {"tv_archive_duration", std::to_string(channel.archiveDays)},
                        {"category_ids", Json::array({std::stoi(channel.category)})}});
    }
    return list;
}

// Standard Base64 with "=" padding: full 3-byte groups become four digits, then a 1- or 2-byte
// tail is padded. For "abcd" the loop runs once (i=0), leaving i=3 with one byte, giving "YWJj"
// plus "ZA==". Empty input gives an empty string.
std::string Base64(std::string_view text) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const uint32_t bits = static_cast<uint8_t>(text[i]) << 16 |
                              static_cast<uint8_t>(text[i + 1]) << 8 |
                              static_cast<uint8_t>(text[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kDigits[(bits >> shift) & 63];
    }
    // One byte left: two digits and "==".
    if (i + 1 == text.size()) {
        const uint32_t bits = static_cast<uint8_t>(text[i]) << 16;
        out += std::string{kDigits[bits >> 18], kDigits[(bits >> 12) & 63]} + "==";
    } else if (i + 2 == text.size()) {
        const uint32_t bits =
            static_cast<uint8_t>(text[i]) << 16 | static_cast<uint8_t>(text[i + 1]) << 8;
        out += std::string{kDigits[bits >> 18], kDigits[(bits >> 12) & 63],
                           kDigits[(bits >> 6) & 63]} +
               "=";
    }
    return out;
}

// Half-hour programmes from two hours ago; the archive channel's listings come as an object.
Json ShortGuide(const PanelChannel& channel, int64_t now, int64_t offset) {
    // 1800 seconds per programme.
    constexpr int64_t kSlot = 30 * 60;
    constexpr const char* kTitles[] = {"早间新闻", "城市漫步", "午间剧场", "纪录片：山川"};
    // The archive channel's listings are keyed "0" to "7"; the others form a plain array.
    Json listings = channel.archiveDays > 0 ? Json::object() : Json::array();
    // Rounds now down to a half-hour and steps back four slots; at 10:47 the first programme
    // starts at 08:30, and the eight slots run until 12:30.
    const int64_t first = now / kSlot * kSlot - 4 * kSlot;
    for (int i = 0; i < 8; ++i) {
        const int64_t start = first + i * kSlot;
        // Titles and descriptions are Base64 text; "start" and "end" carry the offset-shifted
        // clock, while the *_timestamp fields stay raw Unix seconds. has_archive is 1 only for
        // archive channels and only once a programme has ended.
        const Json item = {
            {"id", std::to_string(5000 + i)},
            {"epg_id", "1"},
            {"title", Base64(kTitles[i % 4])},
            {"lang", "zh"},
            {"start", ClockText(start + offset, "%Y-%m-%d %H:%M:%S")},
            {"end", ClockText(start + kSlot + offset, "%Y-%m-%d %H:%M:%S")},
            {"description", Base64("演示节目")},
            {"channel_id", channel.guideId},
            {"start_timestamp", std::to_string(start)},
            {"stop_timestamp", std::to_string(start + kSlot)},
            {"has_archive", channel.archiveDays > 0 && start + kSlot <= now ? 1 : 0}};
        if (listings.is_object())
            listings[std::to_string(i)] = item;
        else
            listings.push_back(item);
    }
    return {{"epg_listings", listings}};
}

// Episodes are grouped under season keys "1" and "2"; push_back on a missing key turns it into an
// array. Episode number 2 is the string "2" and the others are numbers.
Json SeriesInfo() {
    Json episodes = Json::object();
    for (const PanelEpisode& episode : kEpisodes) {
        episodes[std::to_string(episode.season)].push_back(
            {{"id", episode.id},
             {"episode_num", episode.number == 2 ? Json("2") : Json(episode.number)},
             {"title", episode.title},
             {"container_extension", "mp4"},
             {"info", {{"duration_secs", 30}, {"duration", "00:00:30"}}},
             {"season", episode.season}});
    }
    return {{"seasons", Json::array({{{"season_number", 1}, {"name", "第一季"}},
                                     {{"season_number", 2}, {"name", "第二季"}}})},
            {"info", {{"name", "演示剧集"}, {"plot", "两季的演示剧集"}, {"cover", ""}}},
            {"episodes", episodes}};
}

// "YYYY-MM-DD:HH-MM" in the server's clock to Unix seconds; -1 when malformed.
int64_t ArchiveStart(const std::string& text, int64_t offset) {
    // Zero-initialised, so seconds are 0; timegm reads the fields as UTC.
    std::tm t{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // All five fields must parse, or the start is -1 and Stream answers 404.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d:%2d-%2d", &year, &month, &day, &hour, &minute) != 5)
        return -1;
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // Subtracting the offset turns server-clock text into UTC: with an 8-hour offset,
    // "2024-05-01:20-00" becomes 12:00 UTC.
    return static_cast<int64_t>(timegm(&t)) - offset;
}

}  // namespace

// expiresIn is seconds from now: "expired" ran out a day ago, and "tsonly" may fetch live streams
// only as .ts.
const std::vector<XtreamUser>& XtreamUsers() {
    static const std::vector<XtreamUser> users = {
        {"demo", "demo123", "Active", 365 * kDay, {"m3u8", "ts", "rtmp"}},
        {"expired", "demo123", "Active", -kDay, {"m3u8", "ts"}},
        {"tsonly", "demo123", "Active", 30 * kDay, {"ts"}},
    };
    return users;
}

// A missing User-Agent header reads as empty and is refused too; rfind at position 0 is a prefix
// test.
bool XtreamPanel::Refused(const httplib::Request& request, httplib::Response& response) const {
    if (options_.browserAgentOnly &&
        request.get_header_value("User-Agent").rfind("Mozilla/", 0) != 0) {
        response.status = 403;
        response.set_content("<html><body>Forbidden</body></html>", "text/html");
        return true;
    }
    return false;
}

// The handlers capture this, so the panel must outlive the server.
void XtreamPanel::Attach(httplib::Server& server) {
    const std::string& prefix = options_.prefix;
    server.Get(prefix + "/player_api.php",
               [this](const httplib::Request& request, httplib::Response& response) {
                   if (!Refused(request, response))
                       Api(request, response);
               });
    server.Get(prefix + "/xmltv.php",
               [this](const httplib::Request& request, httplib::Response& response) {
                   if (Refused(request, response))
                       return;
                   // An unknown account gets a bare 401, while an expired one still receives the
                   // guide.
                   if (FindUser(request.get_param_value("username"),
                                request.get_param_value("password")) == nullptr) {
                       response.status = 401;
                       return;
                   }
                   response.set_content(DemoGuide(std::time(nullptr)), "application/xml");
               });
    const auto stream = [this](const httplib::Request& request, httplib::Response& response) {
        if (!Refused(request, response))
            Stream(request, response);
    };
    // Capture groups: 1 kind, 2 user, 3 password, 4 stream id, 5 extension.
    server.Get(prefix + R"(/(live|movie|series)/([^/]+)/([^/]+)/([A-Za-z0-9_-]+)\.([a-z0-9]+))",
               stream);
    // Capture groups: 1 "timeshift", 2 user, 3 password, 4 minutes, 5 start, 6 stream id.
    server.Get(prefix + R"(/(timeshift)/([^/]+)/([^/]+)/([0-9]+)/([0-9:-]+)/([A-Za-z0-9_-]+)\.ts)",
               stream);
    // No capture groups, so Stream sees fewer than two matches and reads its parameters from the
    // query string.
    server.Get(prefix + "/streaming/timeshift.php", stream);
    server.Get(prefix + kCoverPath, [](const httplib::Request&, httplib::Response& response) {
        response.set_content(reinterpret_cast<const char*>(kCoverPng), sizeof kCoverPng,
                             "image/png");
    });
}

// An unknown account still gets HTTP 200, with auth 0 in the JSON.
void XtreamPanel::Api(const httplib::Request& request, httplib::Response& response) const {
    const int64_t now = std::time(nullptr);
    const XtreamUser* user =
        FindUser(request.get_param_value("username"), request.get_param_value("password"));
    if (user == nullptr) {
        response.set_content(Json{{"user_info", {{"auth", 0}}}}.dump(), kJson);
        return;
    }
    const std::string action = request.get_param_value("action");
    const bool expired = user->expiresIn < 0;
    // Unknown actions, unmatched ids and expired accounts all fall through to this empty array.
    Json answer = Json::array();
    // With no action the panel reports the login: exp_date is now plus expiresIn, and the port is
    // the one the request arrived on.
    if (action.empty()) {
        answer = {{"user_info",
                   {{"username", user->user},
                    {"password", user->password},
                    {"message", ""},
                    {"auth", 1},
                    {"status", user->status},
                    {"exp_date", std::to_string(now + user->expiresIn)},
                    {"is_trial", "0"},
                    {"active_cons", expired ? "0" : "1"},
                    {"created_at", "1700000000"},
                    {"max_connections", "2"},
                    {"allowed_output_formats", user->formats}}},
                  {"server_info",
                   {{"url", "127.0.0.1"},
                    {"port", std::to_string(request.local_port)},
                    {"https_port", ""},
                    {"server_protocol", "http"},
                    {"rtmp_port", ""},
                    {"timezone", "Asia/Shanghai"},
                    {"timestamp_now", now},
                    {"time_now", ClockText(now + options_.serverOffset, "%Y-%m-%d %H:%M:%S")}}}};
    } else if (expired) {
        // An expired account logs in but gets no lists.
    } else if (action == "get_live_categories") {
        answer = {{{"category_id", "1"}, {"category_name", "新闻"}, {"parent_id", 0}},
                  {{"category_id", "2"}, {"category_name", "体育"}, {"parent_id", 0}}};
    } else if (action == "get_live_streams") {
        answer = LiveStreams(request.get_param_value("category_id"));
    } else if (action == "get_vod_categories") {
        answer = {{{"category_id", "10"}, {"category_name", "演示电影"}, {"parent_id", 0}}};
    } else if (action == "get_vod_streams") {
        // The two films deliberately differ in field types (num, stream_id, rating); only the
        // first gets a cover URL, built from the request's Host header.
        answer = {{{"num", 1},
                   {"name", "演示影片一"},
                   {"stream_id", 1001},
                   {"stream_icon",
                    "http://" + request.get_header_value("Host") + options_.prefix + kCoverPath},
                   {"rating", "7.5"},
                   {"added", "1700000000"},
                   {"category_id", "10"},
                   {"container_extension", "mp4"},
                   {"year", "2024"}},
                  {{"num", "2"},
                   {"name", "演示影片二"},
                   {"stream_id", "1002"},
                   {"stream_icon", ""},
                   {"rating", 8.1},
                   {"added", "1700000000"},
                   {"category_id", "10"},
                   {"container_extension", "mp4"}}};
    } else if (action == "get_vod_info") {
        const std::string id = request.get_param_value("vod_id");
        // stoi is reached only after IsFilm has accepted the id, so it always parses.
        answer = !IsFilm(id) ? Json::array()
                             : Json{{"info",
                                     {{"plot", "演示用的影片"},
                                      {"duration_secs", 30},
                                      {"duration", "00:00:30"},
                                      {"releasedate", "2024-05-01"},
                                      {"rating", "7.5"}}},
                                    {"movie_data",
                                     {{"stream_id", std::stoi(id)},
                                      {"name", id == "1001" ? "演示影片一" : "演示影片二"},
                                      {"container_extension", "mp4"},
                                      {"category_id", "10"}}}};
    } else if (action == "get_series_categories") {
        answer = {{{"category_id", "20"}, {"category_name", "演示剧集"}, {"parent_id", 0}}};
    } else if (action == "get_series") {
        answer = {{{"num", 1},
                   {"name", "演示剧集"},
                   {"series_id", std::stoi(kSeriesId)},
                   {"cover", options_.prefix + kCoverPath},
                   {"plot", "两季的演示剧集"},
                   {"releaseDate", "2023-09-01"},
                   {"rating", "8"},
                   {"category_id", "20"}}};
    } else if (action == "get_series_info") {
        if (request.get_param_value("series_id") == kSeriesId)
            answer = SeriesInfo();
    } else if (action == "get_short_epg" || action == "get_simple_data_table") {
        // stream_id must match a channel id exactly; any other value leaves the empty array.
        if (const PanelChannel* channel = FindChannel(request.get_param_value("stream_id")))
            answer = ShortGuide(*channel, now, options_.serverOffset);
    }
    response.set_content(answer.dump(), kJson);
}

void XtreamPanel::Stream(const httplib::Request& request, httplib::Response& response) const {
    // Only the timeshift.php route has no capture groups.
    const bool php = request.matches.size() < 2;
    const std::string kind = php ? "timeshift" : request.matches[1].str();
    const std::string userName = php ? request.get_param_value("username") : request.matches[2];
    const std::string password = php ? request.get_param_value("password") : request.matches[3];
    const XtreamUser* user = FindUser(userName, password);
    if (user == nullptr) {
        response.status = 401;
        return;
    }
    if (user->expiresIn < 0) {
        response.status = 403;
        return;
    }
    if (kind == "timeshift") {
        // The path form of timeshift answers only when restTimeshift is set; the PHP form is
        // always accepted.
        if (!php && !options_.restTimeshift) {
            response.status = 404;
            return;
        }
        const std::string id = php ? request.get_param_value("stream") : request.matches[6];
        const std::string startText =
            php ? request.get_param_value("start") : request.matches[5].str();
        const std::string minutes =
            php ? request.get_param_value("duration") : request.matches[4].str();
        const PanelChannel* channel = FindChannel(id);
        const int64_t start = ArchiveStart(startText, options_.serverOffset);
        const int64_t now = std::time(nullptr);
        // Only what the archive holds: a start read in the wrong time zone misses it.
        if (channel == nullptr || channel->archiveDays == 0 || minutes.empty() || start < 0 ||
            start > now || start < now - channel->archiveDays * kDay) {
            response.status = 404;
            return;
        }
        // The archive hook receives the clip and start in UTC seconds and writes the reply itself;
        // without it, the request is redirected to the clip's first segment.
        if (options_.archive) {
            options_.archive(channel->clip, start, response);
            return;
        }
        response.set_redirect(options_.liveClipPrefix + channel->clip + "/seg000.ts");
        return;
    }
    const std::string id = request.matches[4];
    const std::string extension = request.matches[5];
    if (kind == "live") {
        const PanelChannel* channel = FindChannel(id);
        // The extension must be one of the account's formats, so "tsonly" asking for .m3u8 gets
        // 403; an unknown channel gets 404 before formats are considered.
        const bool allowed =
            std::find(user->formats.begin(), user->formats.end(), extension) != user->formats.end();
        if (channel == nullptr || !allowed) {
            response.status = channel == nullptr ? 404 : 403;
            return;
        }
        if (extension == "ts") {
            response.set_redirect(options_.liveClipPrefix + channel->clip + "/seg000.ts");
            return;
        }
        response.set_header("Cache-Control", "no-cache");
        // A fresh playlist for the current time, with segment addresses under the channel's clip
        // folder; no-cache keeps players from reusing a stale window.
        response.set_content(LivePlaylist(LiveWindow{}, std::time(nullptr),
                                          options_.liveClipPrefix + channel->clip + "/"),
                             "application/vnd.apple.mpegurl");
        return;
    }
    // Every known film and episode redirects to the same filmAddress; a film id under "series", or
    // an episode id under "movie", gets the 404 below.
    if ((kind == "movie" && IsFilm(id)) || (kind == "series" && IsEpisode(id))) {
        response.set_redirect(options_.filmAddress);
        return;
    }
    response.status = 404;
}

}  // namespace norla::demo
