#include "player/xtream/XtreamAccount.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"

namespace norla {
namespace {

const XtreamAccount kAccount{"http://tv.example:8080", "ann", "p@ss/w&rd"};

TEST(ServerAddressTest, TypedFormsGiveServerUserAndPassword) {
    struct Case {
        const char* typed;
        const char* server;
        const char* user;
        const char* password;
        bool hadPassword;
    };
    const Case cases[] = {
        {"tv.example:8080", "http://tv.example:8080", "", "", false},
        {" HTTP://TV.Example:8080/ ", "http://tv.example:8080", "", "", false},
        {"http://ann:secret@tv.example:8080", "http://tv.example:8080", "ann", "secret", true},
        {"https://ann@tv.example", "https://tv.example", "ann", "", false},
        {"http://ann:p%40ss%3A1@tv.example:80/", "http://tv.example:80", "ann", "p@ss:1", true},
        {"http://tv.example/panel/", "http://tv.example/panel", "", "", false},
        {"http://tv.example:8080/get.php?username=ann&password=pw&type=m3u_plus&output=ts",
         "http://tv.example:8080", "ann", "pw", true},
        {"http://tv.example/player_api.php?username=ann&password=pw", "http://tv.example", "ann",
         "pw", true},
        {"http://[::1]:8080", "http://[::1]:8080", "", "", false},
        {"http://h/get.php//?username=ann", "http://h", "ann", "", false},
        {"http://h/panel/get.php/get.php?username=ann", "http://h/panel", "ann", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto parsed = ParseServerAddress(c.typed);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->account.server, c.server);
        EXPECT_EQ(parsed->account.user, c.user);
        EXPECT_EQ(parsed->account.password, c.password);
        EXPECT_EQ(parsed->hadPassword, c.hadPassword);
    }
}

TEST(ServerAddressTest, NoServerIsRefused) {
    for (const char* typed :
         {"", "ftp://tv.example", "http://tv example", "http://tv.example:0",
          "http://tv.example:99999", "http://tv.example:80x", "http://:80", "http://tv.example/a b",
          "http://tv.example\n/x", "http://tv.example/<script>", "http://ho\\st"}) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(ParseServerAddress(typed));
    }
}

TEST(ServerAddressTest, ServerWithUserNeverCarriesThePassword) {
    EXPECT_EQ(ServerWithUser(kAccount), "http://ann@tv.example:8080");
    EXPECT_EQ(ServerWithUser({"http://h", "", "pw"}), "http://h");
    const auto again = ParseServerAddress(ServerWithUser({"http://h:1", "a b@c", "pw"}));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->account.user, "a b@c");
    EXPECT_FALSE(again->hadPassword);
}

TEST(XtreamAddressTest, StreamGuideAndApiAddressesEncodeTheCredentials) {
    const std::string path = "ann/p%40ss%2Fw%26rd/";
    EXPECT_EQ(LiveAddress(kAccount, "101", LiveFormat::Hls),
              "http://tv.example:8080/live/" + path + "101.m3u8");
    EXPECT_EQ(LiveAddress(kAccount, "101", LiveFormat::Ts),
              "http://tv.example:8080/live/" + path + "101.ts");
    EXPECT_EQ(FilmAddress(kAccount, "7", "mkv"), "http://tv.example:8080/movie/" + path + "7.mkv");
    EXPECT_EQ(EpisodeAddress(kAccount, "9", "mp4"),
              "http://tv.example:8080/series/" + path + "9.mp4");
    EXPECT_EQ(GuideAddress(kAccount),
              "http://tv.example:8080/xmltv.php?username=ann&password=p%40ss%2Fw%26rd");
    EXPECT_EQ(ApiAddress(kAccount, "get_vod_info", "&vod_id=7"),
              "http://tv.example:8080/player_api.php?username=ann&password=p%40ss%2Fw%26rd"
              "&action=get_vod_info&vod_id=7");
    // A GBK user name goes out as UTF-8.
    EXPECT_EQ(LiveAddress({"http://h", Gbk("张"), "x"}, "1", LiveFormat::Hls),
              "http://h/live/%E5%BC%A0/x/1.m3u8");
}

TEST(XtreamAddressTest, IdsAndExtensionsThatAreNoTokensMakeNoAddress) {
    for (const char* id : {"", "../1", "1/2", "1?x", "1 2", "1%2F", "a.b", "\x01"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(LiveAddress(kAccount, id, LiveFormat::Hls), "");
        EXPECT_EQ(TimeshiftAddress(kAccount, id, 0, 0, 60, TimeshiftForm::Rest), "");
    }
    for (const char* extension : {"", "m p4", "mp4/..", "verylongext", "mp4?"})
        EXPECT_EQ(FilmAddress(kAccount, "7", extension), "") << extension;
}

TEST(XtreamAddressTest, LiveFormatPrefersHlsThenTs) {
    struct Case {
        std::vector<std::string> allowed;
        LiveFormat expected;
    };
    const Case cases[] = {
        {{"m3u8", "ts", "rtmp"}, LiveFormat::Hls},
        {{"ts", "m3u8"}, LiveFormat::Hls},
        {{"ts"}, LiveFormat::Ts},
        {{"TS", "rtmp"}, LiveFormat::Ts},
        {{}, LiveFormat::Hls},
        {{"rtmp"}, LiveFormat::Hls},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseLiveFormat(c.allowed), c.expected) << testing::PrintToString(c.allowed);
}

TEST(XtreamAddressTest, TimeshiftStartsInTheServersClock) {
    constexpr int64_t kStart = 1797422400;  // 2026-12-16 12:00 UTC
    constexpr int64_t kEast8 = 8 * 3600;
    EXPECT_EQ(TimeshiftAddress(kAccount, "101", kStart, kEast8, 90, TimeshiftForm::Rest),
              "http://tv.example:8080/timeshift/ann/p%40ss%2Fw%26rd/90/2026-12-16:20-00/101.ts");
    EXPECT_EQ(TimeshiftAddress(kAccount, "101", kStart, -5 * 3600 - 1800, 30, TimeshiftForm::Php),
              "http://tv.example:8080/streaming/timeshift.php?username=ann"
              "&password=p%40ss%2Fw%26rd&stream=101&start=2026-12-16:06-30&duration=30");
    EXPECT_EQ(TimeshiftAddress(kAccount, "101", kStart, 0, 0, TimeshiftForm::Rest), "");
    // Across a year's end and a leap day.
    EXPECT_EQ(ServerClockText(1798761540, kEast8), "2027-01-01:07-59");
    EXPECT_EQ(ServerClockText(951782400, 0), "2000-02-29:00-00");
    EXPECT_EQ(ServerClockText(-60, 0), "1969-12-31:23-59");
}

TEST(XtreamAddressTest, RedactionHidesUserAndPasswordInEveryForm) {
    const std::string addresses[] = {
        LiveAddress(kAccount, "1", LiveFormat::Hls),
        GuideAddress(kAccount),
        ApiAddress(kAccount, "get_series"),
        TimeshiftAddress(kAccount, "1", 0, 0, 60, TimeshiftForm::Rest),
        TimeshiftAddress(kAccount, "1", 0, 0, 60, TimeshiftForm::Php),
        ServerWithUser(kAccount),
        "typed http://ann:p@ss/w&rd@tv.example",
    };
    for (const std::string& address : addresses) {
        const std::string shown = RedactAccount(address, kAccount);
        SCOPED_TRACE(shown);
        EXPECT_NE(shown.find("***"), std::string::npos);
        EXPECT_EQ(shown.find("ann"), std::string::npos);
        EXPECT_EQ(shown.find("p%40ss"), std::string::npos);
        EXPECT_EQ(shown.find("p@ss"), std::string::npos);
    }
}

}  // namespace
}  // namespace norla
