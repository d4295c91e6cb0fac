/*
 * Checks how BuildCatchupAddress turns a catch-up rule, a live stream address and a programme's
 * start and end into an archive address, a live play or nothing. It also checks how
 * InCatchupWindow judges the archive's depth. Each call gets the fixed kNow and an explicit zone,
 * so results do not depend on the machine; only the last test reads the system zone, through TZ.
 * The first test runs one table through every mode and placeholder. The second walks the time
 * limits around now and the archive's edge, and the third shows that the guide's shift and
 * correction decide both.
 */
#include "player/catchup/CatchupAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace norla {
namespace {

// 2026-12-17 12:00:00 UTC, and a programme from 20:00 to 21:00 UTC the evening before.
constexpr int64_t kNow = 1797508800;
// Sixteen hours before kNow: kNow - kEvening = 57600 s, the value every {offset} and timeshift_rel
// row below expects.
constexpr int64_t kEvening = 1797451200;
// One hour in seconds and also the programme's length, so {duration} yields 3600 and the xc paths
// carry 60 minutes.
constexpr int64_t kHour = 3600;

// Offsets in seconds east of UTC; the 20:00 UTC start reads as 04:00 the next day in kBeijing and
// as 14:30 the same day in kKolkataWest.
const FixedTimeZone kUtc(0);
const FixedTimeZone kBeijing(8 * kHour);
const FixedTimeZone kKolkataWest(-(5 * kHour + 30 * 60));  // -05:30

// Gives every rule the default archive depth, so each programme in the address table lies inside
// the window and only mode and template decide the row; shift and correction are in seconds.
CatchupRule Rule(CatchupMode mode, std::string source = {}, int64_t shift = 0,
                 int64_t correction = 0) {
    CatchupRule rule;
    rule.mode = mode;
    rule.source = std::move(source);
    rule.days = kDefaultCatchupDays;
    rule.shift = shift;
    rule.correction = correction;
    return rule;
}

// One row of the address table; zone is dereferenced for every row, so it must not be null.
struct AddressCase {
    const char* what;
    CatchupRule rule;
    const char* stream;
    CatchupProgramme programme;
    const TimeZone* zone;
    const char* expected;  // nullptr: unavailable
};

// Xc rows rebuild the path as timeshift/user/password/minutes/local start/id, keep
// percent-encoding, default to .ts without an extension and refuse any other segment count. Vod
// rows fill {catchup-id}, encoding space, '#', '$' and '|', and refuse a missing id or a local
// path. Account rows append the filled source to the item's own request.
TEST(CatchupAddress, BuildsEveryModeAndPlaceholder) {
    // A one-hour programme without a catch-up id, begun 57600 s before now: {offset:60} gives 960,
    // {duration:60} gives 60, and the Flussonic playlists become timeshift_rel-57600 while mpegts
    // uses timeshift_abs with the start.
    const CatchupProgramme evening{kEvening, kEvening + kHour, {}};
    // A live address with neither query nor options, so the Shift rows start their query with '?'.
    const char* live = "http://live.example:8080/ch1/index.m3u8";
    // Worked shift row: the shown programme starts at kEvening + 3600 and the provider's start is
    // shown minus shift minus correction, kEvening + 3600 - 3600 - 1800 = 1797449400, the end
    // likewise 1797453000. Options after '|' on the live address come back percent-decoded, and a
    // template's own option replaces the live one of the same name.
    const AddressCase cases[] = {
        {"default: start, end and now",
         Rule(CatchupMode::Default, "http://arc.example/ch1/{utc}-{utcend}.ts?n={lutc}"), live,
         evening, &kUtc, "http://arc.example/ch1/1797451200-1797454800.ts?n=1797508800"},
        {"default: every spelling of the times",
         Rule(CatchupMode::Default,
              "http://a.example/x?s=${start}&e=${end}&n=${now}&t=${timestamp}&s2={start}&e2={end}"
              "&n2={now}&t2={timestamp}"),
         live, evening, &kUtc,
         "http://a.example/x?s=1797451200&e=1797454800&n=1797508800&t=1797508800&s2=1797451200"
         "&e2=1797454800&n2=1797508800&t2=1797508800"},
        {"local fields east of UTC",
         Rule(CatchupMode::Default, "http://a.example/{Y}/{m}/{d}/{H}-{M}-{S}.ts"), live, evening,
         &kBeijing, "http://a.example/2026/12/17/04-00-00.ts"},
        {"local fields west of UTC, half hours",
         Rule(CatchupMode::Default, "http://a.example/{Y}{m}{d}{H}{M}.ts"), live, evening,
         &kKolkataWest, "http://a.example/202612161430.ts"},
        {"format arguments",
         Rule(CatchupMode::Default, "http://a.example/p?s={utc:YmdHM}&e=${end:Y-m-dTH:M:S}"), live,
         evening, &kBeijing, "http://a.example/p?s=202612170400&e=2026-12-17T05:00:00"},
        {"duration, divider and offsets",
         Rule(CatchupMode::Default,
              "http://a.example/p?d={duration}&m={duration:60}&o={offset:1}&om={offset:60}"
              "&oo={offset}"),
         live, evening, &kUtc, "http://a.example/p?d=3600&m=60&o=57600&om=960&oo=57600"},
        {"guide shift and correction move the provider's start",
         Rule(CatchupMode::Default, "http://a.example/p?s={utc}&e={utcend}", kHour, kHour / 2),
         live,
         {kEvening + kHour, kEvening + 2 * kHour, {}},
         &kUtc,
         "http://a.example/p?s=1797449400&e=1797453000"},
        {"append keeps the options suffix", Rule(CatchupMode::Append, "?utc={utc}&lutc={lutc}"),
         "http://live.example:8080/ch1/index.m3u8|User-Agent=Foo%2F1.0&Referer=http%3A%2F%2Fr%2F",
         evening, &kUtc,
         "http://live.example:8080/ch1/index.m3u8?utc=1797451200&lutc=1797508800"
         "|User-Agent=Foo/1.0&Referer=http://r/"},
        {"shift without a query", Rule(CatchupMode::Shift), live, evening, &kUtc,
         "http://live.example:8080/ch1/index.m3u8?utc=1797451200&lutc=1797508800"},
        {"shift with a query", Rule(CatchupMode::Shift),
         "https://cdn.example/hls/ch9.m3u8?token=ab12", evening, &kUtc,
         "https://cdn.example/hls/ch9.m3u8?token=ab12&utc=1797451200&lutc=1797508800"},
        {"flussonic mpegts", Rule(CatchupMode::Flussonic),
         "http://fs.example:8081/channel1/mpegts?token=abc", evening, &kUtc,
         "http://fs.example:8081/channel1/timeshift_abs-1797451200.ts?token=abc"},
        {"flussonic index.m3u8", Rule(CatchupMode::Flussonic),
         "https://fs.example/sport/hd/index.m3u8?token=t1", evening, &kUtc,
         "https://fs.example/sport/hd/timeshift_rel-57600.m3u8?token=t1"},
        {"flussonic named playlist", Rule(CatchupMode::Flussonic),
         "http://fs.example/news/mono.m3u8", evening, &kUtc,
         "http://fs.example/news/mono-timeshift_rel-57600.m3u8"},
        {"flussonic other stream", Rule(CatchupMode::Flussonic),
         "http://fs.example/news/manifest.mpd", evening, &kUtc, nullptr},
        {"xc live hls", Rule(CatchupMode::Xc), "http://xc.example:8000/live/user1/pass1/1234.m3u8",
         evening, &kBeijing,
         "http://xc.example:8000/timeshift/user1/pass1/60/2026-12-17:04-00/1234.m3u8"},
        {"xc without extension", Rule(CatchupMode::Xc), "http://xc.example:8000/user1/pass1/1234",
         evening, &kUtc,
         "http://xc.example:8000/timeshift/user1/pass1/60/2026-12-16:20-00/1234.ts"},
        {"xc ts, percent-encoded password", Rule(CatchupMode::Xc),
         "http://xc.example/live/u%40x/p%2Fw/77.ts", evening, &kUtc,
         "http://xc.example/timeshift/u%40x/p%2Fw/60/2026-12-16:20-00/77.ts"},
        {"xc of another shape", Rule(CatchupMode::Xc), "http://xc.example/live/u/p/x/77.ts",
         evening, &kUtc, nullptr},
        {"vod plays the catch-up id",
         Rule(CatchupMode::Vod, "{catchup-id}"),
         live,
         {kEvening, kEvening + kHour, "http://vod.example/archive/777.m3u8"},
         &kUtc,
         "http://vod.example/archive/777.m3u8"},
        {"vod id encoded where it would split the address",
         Rule(CatchupMode::Vod, "http://vod.example/play/{catchup-id}.m3u8"),
         live,
         {kEvening, kEvening + kHour, "a b#c$d|e"},
         &kUtc,
         "http://vod.example/play/a%20b%23c%24d%7Ce.m3u8"},
        {"vod without an id", Rule(CatchupMode::Vod, "{catchup-id}"), live, evening, &kUtc,
         nullptr},
        {"a template's own options win",
         Rule(CatchupMode::Default, "http://a.example/{utc}.ts|User-Agent=Arc"),
         "http://l.example/1.m3u8|User-Agent=Live&Referer=http%3A%2F%2Fr%2F", evening, &kUtc,
         "http://a.example/1797451200.ts|User-Agent=Arc&Referer=http://r/"},
        {"a fragment goes, a dollar is encoded",
         Rule(CatchupMode::Default, "http://a.example/$x/{utc}.ts#part"), live, evening, &kUtc,
         "http://a.example/%24x/1797451200.ts"},
        {"unknown braces stay", Rule(CatchupMode::Default, "http://a.example/{foo}/{utc}"), live,
         evening, &kUtc, "http://a.example/{foo}/1797451200"},
        {"a stream's own placeholders", Rule(CatchupMode::Append, "&e={utcend}"),
         "http://l.example/a.m3u8?s={utc}", evening, &kUtc,
         "http://l.example/a.m3u8?s=1797451200&e=1797454800"},
        {"an empty format", Rule(CatchupMode::Default, "http://a.example/{{utc:}utc}"), live,
         evening, &kUtc, nullptr},
        {"a zero divider", Rule(CatchupMode::Default, "http://a.example/{duration:0}"), live,
         evening, &kUtc, nullptr},
        {"a divider that is no number", Rule(CatchupMode::Default, "http://a.example/{offset:x}"),
         live, evening, &kUtc, nullptr},
        {"a field with a format", Rule(CatchupMode::Default, "http://a.example/{Y:m}"), live,
         evening, &kUtc, nullptr},
        {"default without a source", Rule(CatchupMode::Default), live, evening, &kUtc, nullptr},
        {"an engine protocol", Rule(CatchupMode::Default, "edl://{utc}"), live, evening, &kUtc,
         nullptr},
        {"a local file",
         Rule(CatchupMode::Vod, "/srv/{catchup-id}.ts"),
         live,
         {kEvening, kEvening + kHour, "a"},
         &kUtc,
         nullptr},
        {"no mode", Rule(CatchupMode::None, "http://a.example/{utc}"), live, evening, &kUtc,
         nullptr},
        // An account's archive stays a request of its live item until the account resolves it.
        {"account", Rule(CatchupMode::Account, "/{utc}/{duration:60}"), "xtream:P/live/7", evening,
         &kBeijing, "xtream:P/live/7/1797451200/60"},
        {"account: a source that starts a label", Rule(CatchupMode::Account, "/{utc}$HD"),
         "xtream:P/live/7", evening, &kUtc, nullptr},
    };
    for (const AddressCase& c : cases) {
        const CatchupAddress built =
            BuildCatchupAddress(c.rule, c.stream, c.programme, kNow, *c.zone);
        // Rows without an expected address cover refusals: a malformed placeholder (empty format,
        // zero or non-numeric divider, format on a local field), a missing source or id, an engine
        // protocol, a file path and mode None. Only the play is checked; the built address goes
        // into the message to show what came out.
        if (c.expected == nullptr) {
            EXPECT_EQ(built.play, CatchupPlay::Unavailable) << c.what << ": " << built.address;
        } else {
            // Success must be Archive, not Live, since every programme here ended hours before
            // kNow.
            EXPECT_EQ(built.play, CatchupPlay::Archive) << c.what;
            EXPECT_EQ(built.address, c.expected) << c.what;
        }
    }
}

// Walks one rule across the time limits: a start under 5 s ago plays the live stream unchanged, a
// running programme is cut at now, a missing end means one hour but never past now, a future start
// is refused, and the window's edge is exact to the second.
TEST(CatchupAddress, TimeRulesNearNowAndAtTheArchiveEdge) {
    const CatchupRule rule = Rule(CatchupMode::Default, "http://a.example/{utc}/{duration}");
    // The live address carries an option that the archive address must keep and the live play
    // returns untouched.
    const std::string stream = "http://l.example/1.m3u8|User-Agent=UA";
    struct Case {
        const char* what;
        CatchupProgramme programme;
        CatchupPlay play;
        const char* address;
    };
    // Worked clipping: start kNow - 600 with end kNow + 1200 plays 600 s; no end with start kNow -
    // 1800 plays 1800 s rather than 3600; a start five days back is kept, one second earlier is
    // not.
    const Case cases[] = {
        {"begun 4 s ago: live", {kNow - 4, kNow + kHour, {}}, CatchupPlay::Live, stream.c_str()},
        {"begun 5 s ago: archive",
         {kNow - 5, kNow + kHour, {}},
         CatchupPlay::Archive,
         "http://a.example/1797508795/5|User-Agent=UA"},
        {"on now: cut at now",
         {kNow - 600, kNow + 1200, {}},
         CatchupPlay::Archive,
         "http://a.example/1797508200/600|User-Agent=UA"},
        {"no end: one hour",
         {kEvening, 0, {}},
         CatchupPlay::Archive,
         "http://a.example/1797451200/3600|User-Agent=UA"},
        {"no end, began half an hour ago",
         {kNow - 1800, 0, {}},
         CatchupPlay::Archive,
         "http://a.example/1797507000/1800|User-Agent=UA"},
        {"still to come", {kNow + 60, kNow + kHour, {}}, CatchupPlay::Unavailable, ""},
        {"inside the archive's days",
         {kNow - 5 * 24 * kHour, kNow - 5 * 24 * kHour + kHour, {}},
         CatchupPlay::Archive,
         "http://a.example/1797076800/3600|User-Agent=UA"},
        {"older than the archive",
         {kNow - 5 * 24 * kHour - 1, kNow - 5 * 24 * kHour + kHour, {}},
         CatchupPlay::Unavailable,
         ""},
    };
    for (const Case& c : cases) {
        const CatchupAddress built = BuildCatchupAddress(rule, stream, c.programme, kNow, kUtc);
        EXPECT_EQ(built.play, c.play) << c.what;
        EXPECT_EQ(built.address, c.address) << c.what;
        // InCatchupWindow must agree with Archive in every row, so the live row and the refused
        // rows all fall outside it.
        EXPECT_EQ(InCatchupWindow(rule, c.programme.start, kNow), c.play == CatchupPlay::Archive)
            << c.what;
    }
}

TEST(CatchupAddress, TheProvidersStartDecidesLiveAndDepth) {
    // Shown at 21:00 with a one-hour shift: the provider's programme began 20:00.
    CatchupRule rule = Rule(CatchupMode::Shift, {}, kHour);
    rule.days = 1;
    const int64_t shownStart = kNow - 24 * kHour + 1800;  // provider: 24.5 h ago
    // The shown start alone, 23.5 h back, would fit the one-day archive; both the window check and
    // the builder must judge by the provider's start instead.
    EXPECT_FALSE(InCatchupWindow(rule, shownStart, kNow));
    EXPECT_EQ(BuildCatchupAddress(rule, "http://l.example/a", {shownStart, 0, {}}, kNow, kUtc).play,
              CatchupPlay::Unavailable);
    // A negative correction puts the provider's start after the shown one.
    rule.shift = 0;
    // Worked: provider start = (kNow - 30) - 0 - (-60) = kNow + 30, which the builder treats as
    // live though the shown start is 30 s old and alone would be archive.
    rule.correction = -60;
    EXPECT_EQ(BuildCatchupAddress(rule, "http://l.example/a", {kNow - 30, 0, {}}, kNow, kUtc).play,
              CatchupPlay::Live);
}

// The system zone must read the evening start the same as the fixed +8 zone, compared down to the
// minute.
TEST(TimeZone, SystemZoneFollowsTz) {
    const char* old = std::getenv("TZ");
    // TZ is copied before setenv because the pointer from getenv may not survive the change; an
    // unset TZ is remembered as null rather than as a value.
    const std::string kept = old != nullptr ? old : "";
    setenv("TZ", "Asia/Shanghai", 1);
    // tzset makes the C library reread TZ; without it local conversion may keep the previous zone.
    tzset();
    const CivilTime local = SystemTimeZone().Local(kEvening);
    // The environment is restored, and tzset called again, before any comparison, so the changed
    // zone never outlasts this test.
    if (old != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    const CivilTime fixed = kBeijing.Local(kEvening);
    EXPECT_EQ(std::tie(local.year, local.month, local.day, local.hour, local.minute),
              std::tie(fixed.year, fixed.month, fixed.day, fixed.hour, fixed.minute));
}

}  // namespace
}  // namespace norla
