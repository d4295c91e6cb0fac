/*
 * Table-driven GoogleTest cases for the Xtream reply readers: ReadLogin with its account state
 * text, ServerOffset, the list readers for live streams, categories, films and series, the film
 * and series info readers with NextEpisode, the short-guide reader and DecodeBase64. Expected
 * texts are written in UTF-8 and passed through Gbk before comparing, because the readers' text
 * outputs are checked against Gbk's conversion. Login cases share the fixed clock kNow, so expiry
 * is judged against one instant and not the machine's clock.
 */
#include "player/xtream/XtreamReplies.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"

namespace norla {
namespace {

constexpr int64_t kNow = 1797422400;  // 2026-12-16 12:00 UTC

// Wraps a user_info object and a server_info object (an empty object unless given) into one login
// reply body, so each case writes only the part it tests.
std::string Login(const std::string& userInfo, const std::string& serverInfo = "{}") {
    return R"({"user_info":)" + userInfo + R"(,"server_info":)" + serverInfo + "}";
}

TEST(XtreamLoginTest, StatesOfTheAccount) {
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        AccountStatus status;
        const char* failure;  // UTF-8
    };
    // Expiry is judged against kNow as well as the status string: "1797000000" is earlier than
    // kNow, so an Active status with that date yields Expired while ok stays true. Banned yields
    // Disabled with ok false. The rejected replies (auth 0, HTML, blank, a JSON array, truncated
    // JSON) keep the default Active status and differ only in their failure text; "auth" is
    // accepted as a number or a string, and a null exp_date means no expiry.
    const Case cases[] = {
        {"active", Login(R"({"auth":1,"status":"Active","exp_date":"1800000000"})"), true,
         AccountStatus::Active, ""},
        {"never expires", Login(R"({"auth":"1","status":"Active","exp_date":null})"), true,
         AccountStatus::Active, ""},
        {"past date still says Active",
         Login(R"({"auth":1,"status":"Active","exp_date":"1797000000"})"), true,
         AccountStatus::Expired, ""},
        {"says Expired", Login(R"({"auth":1,"status":"Expired"})"), true, AccountStatus::Expired,
         ""},
        {"banned", Login(R"({"auth":1,"status":"Banned"})"), false, AccountStatus::Disabled,
         "无法登录：账户已停用（Banned）"},
        {"wrong password", R"({"user_info":{"auth":0}})", false, AccountStatus::Active,
         "无法登录：用户名或密码错误"},
        {"html", "\r\n <html><body>nginx</body></html>", false, AccountStatus::Active,
         "无法登录：服务器回答的是网页，不是 Xtream 接口"},
        {"nothing", " \n", false, AccountStatus::Active, "无法登录：服务器没有回答"},
        {"no account", R"([])", false, AccountStatus::Active, "无法登录：服务器的回答不是账户信息"},
        {"broken", R"({"user_info":{"auth":1)", false, AccountStatus::Active,
         "无法登录：服务器的回答不是账户信息"},
    };
    for (const Case& c : cases) {
        // Tags each failing expectation with its case name, since every case in the loop reports
        // the same source line.
        SCOPED_TRACE(c.name);
        const XtreamLogin login = ReadLogin(c.body, kNow);
        EXPECT_EQ(login.ok, c.ok);
        EXPECT_EQ(login.failure, Gbk(c.failure));
        EXPECT_EQ(login.status, c.status);
    }
}

TEST(XtreamLoginTest, ConnectionsFormatsAndServerClock) {
    const XtreamLogin login =
        ReadLogin(Login(R"({"auth":1,"status":"Active","exp_date":"1800000000","active_cons":"1",
                  "max_connections":2,"allowed_output_formats":["M3U8","ts",5]})",
                        R"({"timezone":"Asia/Shanghai","timestamp_now":1797422400,
                  "time_now":"2026-12-16 20:00:03"})"),
                  kNow);
    ASSERT_TRUE(login.ok);
    EXPECT_EQ(login.activeConnections, 1);
    EXPECT_EQ(login.maxConnections, 2);
    EXPECT_EQ(login.formats, (std::vector<std::string>{"m3u8", "ts"}));
    // timestamp_now equals kNow and time_now reads eight hours and three seconds later; the three
    // seconds are rounded away, leaving 8 * 3600.
    EXPECT_EQ(login.serverOffset, 8 * 3600);
    // The state text for a live account shows its expiry date and its connections as active/max.
    EXPECT_EQ(AccountStateText(login), Gbk("有效，到期 2027-01-15 · 连接 1/2"));

    const XtreamLogin expired =
        ReadLogin(Login(R"({"auth":1,"status":"Active","exp_date":"1797000000"})"), kNow);
    // An expired account's text gives only its expiry date, with no connection count.
    EXPECT_EQ(AccountStateText(expired), Gbk("已过期（2026-12-11）"));
}

TEST(XtreamLoginTest, ServerOffsetIsRoundedToAQuarterHour) {
    struct Case {
        const char* timeNow;
        int64_t timestamp;
        int64_t offset;
    };
    // The offset is time_now read as a clock reading minus the timestamp, rounded to a quarter
    // hour: 20:00:01 against kNow + 2 is eight hours less one second and rounds to 8 * 3600;
    // 06:30:00 against 12:00 gives -19800; a reading without seconds is accepted. A four-day gap,
    // unparsable text and a zero timestamp each give 0.
    const Case cases[] = {
        {"2026-12-16 12:00:00", kNow, 0},
        {"2026-12-16 20:00:01", kNow + 2, 8 * 3600},  // the clock ticked between the two
        {"2026-12-16 06:30:00", kNow, -5 * 3600 - 1800},
        {"2026-12-17 01:45:00", kNow, 13 * 3600 + 2700},
        {"2026-12-16 17:45", kNow, 5 * 3600 + 2700},
        {"2026-12-20 12:00:00", kNow, 0},  // four days off: no zone, a wrong clock
        {"garbage", kNow, 0},
        {"2026-12-16 20:00:00", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerOffset(c.timeNow, c.timestamp), c.offset) << c.timeNow;
}

TEST(XtreamListTest, LiveStreamsWithIdsAndNumbersAsStrings) {
    // Values arrive as strings or numbers (num "1" and 2, stream_id 101 and "102") and ids always
    // come out as strings. The entry without stream_id and the non-object entries 42, "text" and
    // [1,2] are skipped, and unknown keys such as extra are ignored, leaving two items; the cap of
    // 100 is not reached, so capped stays false.
    const auto list = ReadLiveStreams(
        R"([{"num":"1","name":"新闻","stream_id":101,"stream_icon":"http://i/1.png",
             "epg_channel_id":"news.cn","category_id":"3","tv_archive":"1",
             "tv_archive_duration":"7","category_ids":[3],"extra":{"a":[1,2]}},
            {"num":2,"name":"体育","stream_id":"102","category_id":3,"tv_archive":0},
            {"name":"no id"},
            42, "text", [1,2]])",
        100);
    ASSERT_TRUE(list.valid);
    EXPECT_FALSE(list.capped);
    ASSERT_EQ(list.items.size(), 2u);
    const XtreamLiveStream& first = list.items[0];
    EXPECT_EQ(first.id, "101");
    EXPECT_EQ(first.name, Gbk("新闻"));
    EXPECT_EQ(first.icon, "http://i/1.png");
    EXPECT_EQ(first.guideId, "news.cn");
    EXPECT_EQ(first.categoryId, "3");
    EXPECT_EQ(first.number, 1);
    // tv_archive "1" reads as true and tv_archive_duration "7" as 7 days; the second item's
    // numeric 0 reads as false.
    EXPECT_TRUE(first.archive);
    EXPECT_EQ(first.archiveDays, 7);
    EXPECT_EQ(list.items[1].id, "102");
    EXPECT_EQ(list.items[1].categoryId, "3");
    EXPECT_FALSE(list.items[1].archive);
}

TEST(XtreamListTest, ObjectFormCapAndNonLists) {
    // A list may come as an object keyed "0", "1": its values become the items, and numeric ids
    // are turned into strings like the array form.
    const auto keyed = ReadCategories(
        R"({"0":{"category_id":"1","category_name":"A"},"1":{"category_id":2,"category_name":"B"}})",
        100);
    ASSERT_EQ(keyed.items.size(), 2u);
    EXPECT_EQ(keyed.items[1].id, "2");

    // Builds a 50-entry array of {"stream_id":i}; with a cap of 20 the reader keeps the first
    // twenty (ids 0 to 19), sets capped and stays valid.
    std::string big = "[";
    for (int i = 0; i < 50; ++i)
        big += (i ? "," : "") + std::string(R"({"stream_id":)") + std::to_string(i) + "}";
    big += "]";
    const auto capped = ReadFilms(big, 20);
    EXPECT_TRUE(capped.valid);
    EXPECT_TRUE(capped.capped);
    EXPECT_EQ(capped.items.size(), 20u);
    EXPECT_EQ(capped.items.back().id, "19");

    // HTML, an empty body and truncated JSON are invalid while "[]" is valid and empty, so callers
    // can tell an empty list from a reply that is not a list.
    EXPECT_FALSE(ReadSeriesList("<html></html>", 10).valid);
    EXPECT_FALSE(ReadSeriesList("", 10).valid);
    EXPECT_FALSE(ReadSeriesList(R"([{"series_id":1},)", 10).valid);
    const auto empty = ReadSeriesList("[]", 10);
    EXPECT_TRUE(empty.valid);
    EXPECT_TRUE(empty.items.empty());
}

TEST(XtreamListTest, FilmsAndSeriesFields) {
    const auto films = ReadFilms(
        R"([{"stream_id":"5","name":"F","rating":8.1,"container_extension":"mkv","year":"2024",
             "stream_icon":"c","category_id":"9"}])",
        10);
    ASSERT_EQ(films.items.size(), 1u);
    // A numeric rating 8.1 comes out as the string "8.1".
    EXPECT_EQ(films.items[0].rating, "8.1");
    EXPECT_EQ(films.items[0].extension, "mkv");
    EXPECT_EQ(films.items[0].year, "2024");
    const auto series = ReadSeriesList(
        R"([{"series_id":3,"name":"S","cover":"c","releaseDate":"2023-09-01","rating":"8"}])", 10);
    ASSERT_EQ(series.items.size(), 1u);
    EXPECT_EQ(series.items[0].id, "3");
    // The series year is the first four digits of releaseDate.
    EXPECT_EQ(series.items[0].year, "2023");
}

TEST(XtreamInfoTest, FilmInfoWithAndWithoutDetails) {
    const XtreamFilmInfo film = ReadFilmInfo(
        R"({"info":{"plot":"P","duration":"01:30:05","releasedate":"2024-05-01","rating":"7"},
            "movie_data":{"stream_id":12,"name":"F","container_extension":"mp4"}})");
    ASSERT_TRUE(film.valid);
    EXPECT_EQ(film.id, "12");
    // The duration "01:30:05" is read as hours, minutes and seconds: 3600 + 30 * 60 + 5 = 5405.
    EXPECT_EQ(film.durationSeconds, 5405);
    EXPECT_EQ(film.year, "2024");
    const XtreamFilmInfo bare =
        ReadFilmInfo(R"({"info":[],"movie_data":{"stream_id":"12","container_extension":"mkv"}})");
    ASSERT_TRUE(bare.valid);
    EXPECT_EQ(bare.durationSeconds, 0);
    EXPECT_FALSE(ReadFilmInfo("[]").valid);
}

TEST(XtreamInfoTest, SeriesSeasonsInOrderAndTheNextEpisode) {
    // The object form lists episodes by season key with season 2 first and, within season 1,
    // episode 2 before episode 1, while the seasons array names only season 2; the array form
    // carries the season on each episode. Both must give two seasons sorted by number with
    // episodes sorted by episode_num, so season 1 starts with id 11.
    const char* asObject = R"({"seasons":[{"season_number":2,"name":"Two"}],"info":{"name":"S"},
        "episodes":{"2":[{"id":"21","episode_num":1,"container_extension":"mp4"}],
                    "1":[{"id":"12","episode_num":"2","info":{"duration_secs":"40"}},
                         {"id":"11","episode_num":1}]}})";
    const char* asArray = R"({"info":{"name":"S"},"episodes":[
        [{"id":"11","episode_num":1,"season":1},{"id":"12","episode_num":2,"season":1}],
        [{"id":"21","episode_num":1,"season":2}]]})";
    for (const char* body : {asObject, asArray}) {
        const XtreamSeriesInfo info = ReadSeriesInfo(body);
        ASSERT_TRUE(info.valid);
        ASSERT_EQ(info.seasons.size(), 2u);
        EXPECT_EQ(info.seasons[0].number, 1);
        ASSERT_EQ(info.seasons[0].episodes.size(), 2u);
        EXPECT_EQ(info.seasons[0].episodes[0].id, "11");
        // NextEpisode crosses the season boundary (12 to 21) and returns null after the last
        // episode and for an unknown id.
        ASSERT_NE(NextEpisode(info, "11"), nullptr);
        EXPECT_EQ(NextEpisode(info, "11")->id, "12");
        ASSERT_NE(NextEpisode(info, "12"), nullptr);
        EXPECT_EQ(NextEpisode(info, "12")->id, "21");
        EXPECT_EQ(NextEpisode(info, "21"), nullptr);
        EXPECT_EQ(NextEpisode(info, "99"), nullptr);
    }
    // A season's name comes from the seasons array, and an episode's duration from its info's
    // duration_secs string.
    EXPECT_EQ(ReadSeriesInfo(asObject).seasons[1].name, "Two");
    EXPECT_EQ(ReadSeriesInfo(asObject).seasons[0].episodes[1].durationSeconds, 40);
    EXPECT_FALSE(ReadSeriesInfo("[]").valid);
}

TEST(XtreamGuideTest, ListingsAsArrayOrObjectWithBase64Texts) {
    // "5paw6Ze7" is base64 of "新闻"; "News" is left as it stands.
    const std::string item1 =
        R"({"title":"5paw6Ze7","description":"ZGVzYw==","start_timestamp":"200","stop_timestamp":"300","has_archive":1})";
    const std::string item0 = R"({"title":"News","start_timestamp":100,"stop_timestamp":"200"})";
    // Listings come as an array or as an object of keyed entries; both are sorted by start time,
    // so item1, written first with start 200, comes second after item0 at 100.
    for (const std::string& body :
         {R"({"epg_listings":[)" + item1 + "," + item0 + "]}",
          R"({"epg_listings":{"a":)" + item1 + R"(,"b":)" + item0 + "}}"}) {
        SCOPED_TRACE(body);
        const std::vector<XtreamProgramme> guide = ReadShortGuide(body);
        ASSERT_EQ(guide.size(), 2u);
        EXPECT_EQ(guide[0].title, "News");
        EXPECT_EQ(guide[0].start, 100);
        EXPECT_EQ(guide[1].title, Gbk("新闻"));
        EXPECT_EQ(guide[1].description, "desc");
        EXPECT_TRUE(guide[1].archive);
    }
    // An entry with a start but no stop_timestamp yields no programme.
    EXPECT_TRUE(ReadShortGuide(R"({"epg_listings":[{"title":"x","start_timestamp":5}]})").empty());
    EXPECT_TRUE(ReadShortGuide("<html>").empty());
}

TEST(XtreamGuideTest, Base64Decoding) {
    // Padding is optional and line breaks are skipped; a lone character, padding before the last
    // data character and a character outside the alphabet make the result nullopt, while an empty
    // input decodes to an empty text and not a failure.
    EXPECT_EQ(DecodeBase64("aGk="), "hi");
    EXPECT_EQ(DecodeBase64("aGk"), "hi");
    EXPECT_EQ(DecodeBase64("aGVs\nbG8="), "hello");
    EXPECT_EQ(DecodeBase64(""), "");
    EXPECT_FALSE(DecodeBase64("a"));
    EXPECT_FALSE(DecodeBase64("aG=k"));
    EXPECT_FALSE(DecodeBase64("a$=="));
}

}  // namespace
}  // namespace norla
