/*
 * Turns the JSON answers of player_api.php into plain structs and builds the texts shown for an
 * account. Every answer is parsed without exceptions, so a body that is not JSON reads as a
 * discarded value, and each member lookup then yields nothing and falls to its default. The big
 * lists go through ReadFlatRecords record by record; the login, film, series and guide answers are
 * read from a full parse tree. Texts pass through Gbk on the way out. DecodeBase64 and the UTF-8
 * check back MaybeBase64, which reads guide titles that may or may not be encoded.
 */
#include "player/xtream/XtreamReplies.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "player/core/Text.h"
#include "player/xtream/XtreamAccount.h"
#include "player/xtream/XtreamJson.h"

namespace norla {
namespace {

using Json = nlohmann::json;

// Grid that ServerOffset rounds to, since zone offsets fall on whole quarter hours.
constexpr int64_t kQuarterHour = 15 * 60;
constexpr int64_t kSecondsPerDay = 86400;

// Both the fixed prefix and the reason pass through Gbk, so the reason must be UTF-8.
std::string LoginFailure(std::string_view reason) {
    return Gbk("无法登录：") + Gbk(reason);
}

// With allow_exceptions off, bad JSON gives a discarded value instead of throwing, and callers
// treat it like a missing member.
Json ParseTree(std::string_view body) {
    return Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
}

// Days since 1970-01-01 of a civil date.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Counts years from March, so a leap day falls at the end of the counted year. Worked through
    // for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and
    // 4*146097+135080-719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// "YYYY-MM-DD HH:MM[:SS]" read as if it were UTC.
std::optional<int64_t> ParseWallClock(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Trims the text and caps the copy at 32 characters before sscanf reads it.
    const std::string copy(TrimmedView(text).substr(0, 32));
    // Needs at least five fields, so seconds are optional and stay 0 when absent.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &year, &month, &day, &hour, &minute,
                    &second) < 5) {
        return std::nullopt;
    }
    // Day is checked only against 31, not against its month. A second of 60 is let through for a
    // leap second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

std::string YearOf(std::string_view date) {
    const std::string_view text = TrimmedView(date);
    if (text.size() >= 4 &&
        std::all_of(text.begin(), text.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        return std::string(text.substr(0, 4));
    return {};
}

// A duration as seconds or as "HH:MM:SS".
int64_t DurationOf(const Json& info) {
    // A positive duration_secs wins; zero or absent falls to the text form.
    if (const auto seconds = JsonInteger(JsonMember(info, "duration_secs"));
        seconds && *seconds > 0)
        return *seconds;
    const Json& text = JsonMember(info, "duration");
    if (!text.is_string())
        return 0;
    int hours = 0, minutes = 0, seconds = 0;
    // For "01:30:05" this gives 3600+1800+5 = 5405. A text with fewer than three fields or a
    // negative field gives 0.
    if (std::sscanf(text.get_ref<const std::string&>().c_str(), "%d:%d:%d", &hours, &minutes,
                    &seconds) == 3 &&
        hours >= 0 && minutes >= 0 && seconds >= 0) {
        return int64_t{hours} * 3600 + minutes * 60 + seconds;
    }
    return 0;
}

// Shared by the four big-list readers. Make maps one record to an Item, and an item whose id comes
// out empty is dropped without counting against anything here. valid and capped are copied from
// the flat reader.
template <typename Item, typename Make>
XtreamList<Item> ReadList(std::string_view body, size_t maxEntries, Make make) {
    XtreamList<Item> list;
    const FlatListRead read = ReadFlatRecords(body, maxEntries, [&](const FlatRecord& record) {
        Item item = make(record);
        if (!item.id.empty())
            list.items.push_back(std::move(item));
    });
    list.valid = read.valid;
    list.capped = read.capped;
    return list;
}

// UTF-8 without control characters other than line breaks and tabs: what a decoded title is,
// and what base64 decoding of a plain title almost never gives.
bool IsPlainUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Lead bytes 0xC0, 0xC1 and 0xF5 and above, and stray continuation bytes, get length 0 and
        // fail the check.
        const size_t length = lead < 0x80                    ? 1
                              : lead >= 0xC2 && lead <= 0xDF ? 2
                              : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                             : 0;
        // A sequence cut off by the end of the text fails too.
        if (length == 0 || i + length > text.size())
            return false;
        // Rejects ASCII control bytes other than line breaks and tabs, such as an escape byte.
        if (length == 1 && lead < 0x20 && lead != '\n' && lead != '\r' && lead != '\t')
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// A member that should be base64 of a text but may be the text itself.
std::string MaybeBase64(const Json& value) {
    if (!value.is_string())
        return {};
    const std::string& text = value.get_ref<const std::string&>();
    // Only lengths that are a multiple of four are tried as base64. A plain title of such a length
    // is kept as it stands unless its decoding is valid UTF-8 without stray control bytes.
    if (text.size() % 4 == 0) {
        const std::optional<std::string> decoded = DecodeBase64(text);
        if (decoded && IsPlainUtf8(*decoded))
            return Gbk(*decoded);
    }
    return Gbk(text);
}

}  // namespace

XtreamLogin FailedLogin(std::string_view reason) {
    XtreamLogin login;
    login.failure = LoginFailure(reason);
    return login;
}

// ParseWallClock reads the server's wall clock as if it were UTC, so its difference from the Unix
// timestamp is the server's zone offset.
int64_t ServerOffset(std::string_view timeNow, int64_t timestampNow) {
    const std::optional<int64_t> wall = ParseWallClock(timeNow);
    if (!wall || timestampNow <= 0)
        return 0;
    const int64_t difference = *wall - timestampNow;
    // Rounds half away from zero. For example, 28790 s becomes (28790+450)/900*900 = 28800 (8 h),
    // and -18010 becomes -18460/900*900 = -18000.
    const int64_t rounded =
        (difference >= 0 ? difference + kQuarterHour / 2 : difference - kQuarterHour / 2) /
        kQuarterHour * kQuarterHour;
    // No zone is further than 14 hours from UTC; a clock that says otherwise is wrong.
    return std::abs(rounded) <= 14 * 3600 ? rounded : 0;
}

XtreamLogin ReadLogin(std::string_view body, int64_t now) {
    XtreamLogin login;
    std::string_view text = body;
    // Skips leading whitespace, so a body made only of whitespace counts as no answer.
    const size_t first = text.find_first_not_of(" \t\r\n");
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
    if (text.empty()) {
        login.failure = LoginFailure("服务器没有回答");
        return login;
    }
    // A leading '<' means an HTML page, such as an error page from a proxy.
    if (text.front() == '<') {
        login.failure = LoginFailure("服务器回答的是网页，不是 Xtream 接口");
        return login;
    }
    const Json root = ParseTree(text);
    const Json& user = JsonMember(root, "user_info");
    if (!user.is_object()) {
        login.failure = LoginFailure("服务器的回答不是账户信息");
        return login;
    }
    // A failed auth flag ends the login before any account field is read.
    if (!JsonFlag(JsonMember(user, "auth"))) {
        login.failure = LoginFailure("用户名或密码错误");
        return login;
    }
    login.statusText = JsonText(JsonMember(user, "status"));
    login.expires = JsonInteger(JsonMember(user, "exp_date")).value_or(0);
    login.activeConnections = JsonInteger(JsonMember(user, "active_cons")).value_or(0);
    login.maxConnections = JsonInteger(JsonMember(user, "max_connections")).value_or(0);
    const Json& formats = JsonMember(user, "allowed_output_formats");
    if (formats.is_array()) {
        for (const Json& format : formats) {
            if (format.is_string())
                login.formats.push_back(ToLowerAscii(format.get_ref<const std::string&>()));
        }
    }
    // Expiry is checked first. An expired account stays ok=true with status Expired, so its lists
    // are still fetched. Any other non-empty status than "active" is Disabled and fails the login.
    const std::string status = ToLowerAscii(login.statusText);
    if ((login.expires > 0 && login.expires <= now) || status == "expired") {
        login.status = AccountStatus::Expired;
    } else if (!status.empty() && status != "active") {
        login.status = AccountStatus::Disabled;
        login.failure = LoginFailure("账户已停用（" + ToUtf8(login.statusText) + "）");
        return login;
    }
    // The server offset is read only when the login succeeds. Missing or bad clock fields give 0.
    const Json& server = JsonMember(root, "server_info");
    login.serverOffset = ServerOffset(JsonText(JsonMember(server, "time_now")),
                                      JsonInteger(JsonMember(server, "timestamp_now")).value_or(0));
    login.ok = true;
    return login;
}

std::string AccountStateText(const XtreamLogin& login) {
    // A failed login, Disabled included, shows its failure text.
    if (!login.ok)
        return login.failure;
    if (login.status == AccountStatus::Expired) {
        if (login.expires <= 0)
            return Gbk("已过期");
        // The clock is formatted with offset 0 and cut to its first ten characters, the date as in
        // the header's example.
        return Gbk("已过期（") + ServerClockText(login.expires, 0).substr(0, 10) + Gbk("）");
    }
    std::string text = Gbk("有效");
    if (login.expires > 0)
        text += Gbk("，到期 ") + ServerClockText(login.expires, 0).substr(0, 10);
    // The connection count is shown only when the server gives a maximum.
    if (login.maxConnections > 0) {
        text += Gbk(" · 连接 ") + std::to_string(login.activeConnections) + "/" +
                std::to_string(login.maxConnections);
    }
    return text;
}

XtreamList<XtreamCategory> ReadCategories(std::string_view body, size_t maxEntries) {
    return ReadList<XtreamCategory>(body, maxEntries, [](const FlatRecord& record) {
        return XtreamCategory{record.Text("category_id"), record.Text("category_name")};
    });
}

XtreamList<XtreamLiveStream> ReadLiveStreams(std::string_view body, size_t maxEntries) {
    return ReadList<XtreamLiveStream>(body, maxEntries, [](const FlatRecord& record) {
        XtreamLiveStream stream;
        stream.id = record.Text("stream_id");
        stream.name = record.Text("name");
        stream.icon = record.Text("stream_icon");
        stream.guideId = record.Text("epg_channel_id");
        stream.categoryId = record.Text("category_id");
        stream.number = record.Integer("num").value_or(0);
        stream.archive = record.Flag("tv_archive");
        stream.archiveDays = record.Integer("tv_archive_duration").value_or(0);
        return stream;
    });
}

XtreamList<XtreamFilm> ReadFilms(std::string_view body, size_t maxEntries) {
    return ReadList<XtreamFilm>(body, maxEntries, [](const FlatRecord& record) {
        XtreamFilm film;
        film.id = record.Text("stream_id");
        film.name = record.Text("name");
        film.cover = record.Text("stream_icon");
        film.categoryId = record.Text("category_id");
        film.extension = record.Text("container_extension");
        film.rating = record.Text("rating");
        // Films try "year" first and then "releaseDate". Series try them in the opposite order.
        film.year = YearOf(record.Text("year"));
        if (film.year.empty())
            film.year = YearOf(record.Text("releaseDate"));
        return film;
    });
}

XtreamList<XtreamSeries> ReadSeriesList(std::string_view body, size_t maxEntries) {
    return ReadList<XtreamSeries>(body, maxEntries, [](const FlatRecord& record) {
        XtreamSeries series;
        series.id = record.Text("series_id");
        series.name = record.Text("name");
        series.cover = record.Text("cover");
        series.categoryId = record.Text("category_id");
        series.plot = record.Text("plot");
        series.rating = record.Text("rating");
        series.year = YearOf(record.Text("releaseDate"));
        if (series.year.empty())
            series.year = YearOf(record.Text("year"));
        return series;
    });
}

XtreamFilmInfo ReadFilmInfo(std::string_view body) {
    XtreamFilmInfo film;
    const Json root = ParseTree(body);
    const Json& data = JsonMember(root, "movie_data");
    // JsonMember is relied on to yield nothing when info is an empty array rather than an object.
    const Json& info = JsonMember(root, "info");  // some panels send [] for none
    film.id = JsonText(JsonMember(data, "stream_id"));
    // Without stream_id, the info stays invalid and the other fields stay empty.
    if (film.id.empty())
        return film;
    film.valid = true;
    film.name = JsonText(JsonMember(data, "name"));
    film.extension = JsonText(JsonMember(data, "container_extension"));
    film.plot = JsonText(JsonMember(info, "plot"));
    film.cover = JsonText(JsonMember(info, "movie_image"));
    film.year = YearOf(JsonText(JsonMember(info, "releasedate")));
    film.rating = JsonText(JsonMember(info, "rating"));
    film.durationSeconds = DurationOf(info);
    return film;
}

XtreamSeriesInfo ReadSeriesInfo(std::string_view body) {
    XtreamSeriesInfo series;
    const Json root = ParseTree(body);
    if (!root.is_object())
        return series;
    const Json& info = JsonMember(root, "info");
    series.name = JsonText(JsonMember(info, "name"));
    series.plot = JsonText(JsonMember(info, "plot"));
    series.cover = JsonText(JsonMember(info, "cover"));
    std::map<int64_t, XtreamSeason> seasons;
    // seasonKey comes from the object key of the episode list. An episode's own "season" member
    // wins over it, and 0 is used when both are missing.
    const auto addEpisodes = [&](const Json& list, std::optional<int64_t> seasonKey) {
        if (!list.is_array())
            return;
        for (const Json& item : list) {
            XtreamEpisode episode;
            episode.id = JsonText(JsonMember(item, "id"));
            if (episode.id.empty())
                continue;
            episode.title = JsonText(JsonMember(item, "title"));
            episode.extension = JsonText(JsonMember(item, "container_extension"));
            episode.number = JsonInteger(JsonMember(item, "episode_num")).value_or(0);
            episode.season =
                JsonInteger(JsonMember(item, "season")).value_or(seasonKey.value_or(0));
            episode.durationSeconds = DurationOf(JsonMember(item, "info"));
            // The map keeps seasons in ascending number order and creates a season the first time
            // one of its episodes appears.
            seasons[episode.season].episodes.push_back(std::move(episode));
        }
    };
    const Json& episodes = JsonMember(root, "episodes");
    // Episodes arrive either as an object keyed by season number or as an array of lists, which
    // carry no season key.
    if (episodes.is_object()) {
        for (const auto& [key, list] : episodes.items())
            addEpisodes(list, ParseInteger(key));
    } else if (episodes.is_array()) {
        for (const Json& list : episodes)
            addEpisodes(list, std::nullopt);
    }
    const Json& named = JsonMember(root, "seasons");
    // Names are attached only to seasons that already hold episodes, so a named season with no
    // episodes never appears.
    if (named.is_array()) {
        for (const Json& season : named) {
            const auto number = JsonInteger(JsonMember(season, "season_number"));
            const auto found = number ? seasons.find(*number) : seasons.end();
            if (found != seasons.end())
                found->second.name = JsonText(JsonMember(season, "name"));
        }
    }
    for (auto& [number, season] : seasons) {
        season.number = number;
        // The stable sort keeps the server's order among episodes with equal numbers.
        std::stable_sort(
            season.episodes.begin(), season.episodes.end(),
            [](const XtreamEpisode& a, const XtreamEpisode& b) { return a.number < b.number; });
        series.seasons.push_back(std::move(season));
    }
    // A series with a name but no episodes still counts as valid.
    series.valid = !series.seasons.empty() || !series.name.empty();
    return series;
}

// The returned pointer points into info and is valid only while info is unchanged. With duplicate
// ids, the episode after the first match is returned.
const XtreamEpisode* NextEpisode(const XtreamSeriesInfo& info, std::string_view episodeId) {
    bool found = false;
    for (const XtreamSeason& season : info.seasons) {
        for (const XtreamEpisode& episode : season.episodes) {
            if (found)
                return &episode;
            // found is reset on every episode, so only the episode right after the match is
            // returned.
            found = episode.id == episodeId;
        }
    }
    return nullptr;
}

std::vector<XtreamProgramme> ReadShortGuide(std::string_view body) {
    std::vector<XtreamProgramme> programmes;
    const Json root = ParseTree(body);
    const Json& listings = JsonMember(root, "epg_listings");
    const auto add = [&](const Json& item) {
        XtreamProgramme programme;
        programme.title = MaybeBase64(JsonMember(item, "title"));
        programme.description = MaybeBase64(JsonMember(item, "description"));
        programme.start = JsonInteger(JsonMember(item, "start_timestamp")).value_or(0);
        programme.end = JsonInteger(JsonMember(item, "stop_timestamp")).value_or(0);
        programme.archive = JsonFlag(JsonMember(item, "has_archive"));
        // Programmes without a positive start, or whose end is not after their start, are dropped.
        if (programme.start > 0 && programme.end > programme.start)
            programmes.push_back(std::move(programme));
    };
    // Iterating a JSON object visits its values, so both listing shapes go through the same path.
    if (listings.is_array() || listings.is_object()) {
        for (const Json& item : listings)
            add(item);
    }
    std::stable_sort(
        programmes.begin(), programmes.end(),
        [](const XtreamProgramme& a, const XtreamProgramme& b) { return a.start < b.start; });
    return programmes;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    const auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    size_t padding = 0;
    for (const char c : text) {
        // Line breaks are skipped anywhere in the text.
        if (c == '\r' || c == '\n')
            continue;
        // Padding is counted, not checked against the length, and any digit after it is refused.
        if (c == '=') {
            ++padding;
            continue;
        }
        const int digit = value(c);
        if (digit < 0 || padding > 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(digit);
        // Four digits carry 24 bits, which become three bytes.
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>((bits >> 8) & 0xFF);
            out += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    // One leftover digit holds only 6 bits and can make no byte. More than two '=' are refused.
    if (count == 1 || padding > 2)
        return std::nullopt;
    // Two leftover digits (12 bits) give one byte, and three (18 bits) give two. For example, "TQ"
    // is 19*64+16 = 1232, and 1232>>4 = 77 = 'M'.
    if (count == 2) {
        out += static_cast<char>(bits >> 4);
    } else if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>((bits >> 2) & 0xFF);
    }
    return out;
}

}  // namespace norla
