// The player's Xtream requests against the demo service's panel: the two sides are written by
// different hands, so they are checked together.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <thread>

#include "player/core/SettingsStore.h"
#include "player/core/Text.h"
#include "player/guide/GuideGrid.h"
#include "player/sources/PlayRecord.h"
#include "player/xtream/XtreamClient.h"
#include "player/xtream/XtreamLines.h"
#include "player/xtream/XtreamLive.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tools/demo-service/XtreamPanel.h"

namespace norla {
namespace {

class PanelServer {
  public:
    explicit PanelServer(demo::XtreamPanelOptions options) : panel_(std::move(options)) {
        // Stand-ins for the segments the panel redirects to, routed first as the demo service's
        // mount point is.
        server_.Get(R"(/live/seg/.*)", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(1000, 'G'), "video/mp2t");
        });
        panel_.Attach(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        test::WaitUntil([this] { return server_.is_running(); });
    }
    ~PanelServer() {
        server_.stop();
        thread_.join();
    }
    std::string Base(std::string_view prefix = {}) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(prefix);
    }

  private:
    demo::XtreamPanel panel_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

int64_t Now() {
    return std::time(nullptr);
}

class XtreamPanelTest : public testing::Test {
  protected:
    XtreamAccount Account(std::string user, std::string password = "demo123") const {
        return {server_.Base(), std::move(user), std::move(password)};
    }
    PanelServer server_{demo::XtreamPanelOptions{}};
};

TEST_F(XtreamPanelTest, LoginStates) {
    struct Case {
        const char* user;
        const char* password;
        bool ok;
        AccountStatus status;
        const char* state;  // the start of the manager's text (UTF-8)
    };
    const Case cases[] = {
        {"demo", "demo123", true, AccountStatus::Active, "有效"},
        {"expired", "demo123", true, AccountStatus::Expired, "已过期（"},
        {"tsonly", "demo123", true, AccountStatus::Active, "有效"},
        {"demo", "wrong", false, AccountStatus::Active, "无法登录：用户名或密码错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        XtreamClient client(Account(c.user, c.password));
        const XtreamLogin login = client.Login(Now());
        EXPECT_EQ(login.ok, c.ok);
        EXPECT_EQ(login.status, c.status);
        EXPECT_TRUE(StartsWith(AccountStateText(login), Gbk(c.state)))
            << ToUtf8(AccountStateText(login));
        if (login.ok) {
            EXPECT_EQ(login.serverOffset, 8 * 3600);
        }
    }
    XtreamClient demo(Account("demo"));
    EXPECT_EQ(ToUtf8(AccountStateText(demo.Login(Now()))).substr(0, 6), "有效");
    EXPECT_NE(ToUtf8(AccountStateText(demo.Login(Now()))).find("连接 1/2"), std::string::npos);
}

TEST_F(XtreamPanelTest, TheLogShowsUserAndPasswordAsStars) {
    test::TempDir dir;
    const std::string log = (dir / "log.txt").string();
    ::setenv("NORLA_LOG", log.c_str(), 1);
    XtreamClient client(Account("demo", "s3cret!pw"));
    client.Login(Now());
    client.List(kLiveStreams);
    client.Probe(TimeshiftAddress(client.Account(), "101", Now() - 600, 0, 5, TimeshiftForm::Php));
    ::unsetenv("NORLA_LOG");
    const std::string written = test::ReadFile(log);
    EXPECT_NE(written.find("username=***&password=***&action=get_live_streams"), std::string::npos)
        << written;
    EXPECT_EQ(written.find("demo"), std::string::npos) << written;
    EXPECT_EQ(written.find("s3cret"), std::string::npos) << written;
}

TEST_F(XtreamPanelTest, AServerThatIsNoPanelCannotLogIn) {
    XtreamClient nowhere({server_.Base("/nothing"), "demo", "demo123"});
    EXPECT_EQ(ToUtf8(nowhere.Login(Now()).failure), "无法登录：服务器回答 HTTP 404");
    XtreamClient closed({"http://127.0.0.1:9", "demo", "demo123"});
    EXPECT_EQ(ToUtf8(closed.Login(Now()).failure), "无法登录：服务器没有回答");
}

TEST_F(XtreamPanelTest, LiveListInCategoriesAndTheAllowedFormat) {
    XtreamClient client(Account("demo"));
    const auto categories = ReadCategories(client.List(kLiveCategories).body, kMostXtreamEntries);
    ASSERT_EQ(categories.items.size(), 2u);
    EXPECT_EQ(categories.items[0].name, Gbk("新闻"));
    const auto streams = ReadLiveStreams(client.List(kLiveStreams).body, kMostXtreamEntries);
    ASSERT_EQ(streams.items.size(), 3u);
    size_t inFirst = 0;
    for (const XtreamLiveStream& stream : streams.items)
        inFirst += stream.categoryId == categories.items[0].id ? 1 : 0;
    EXPECT_EQ(inFirst, 2u);
    EXPECT_TRUE(streams.items[0].archive);
    EXPECT_EQ(streams.items[0].id, demo::kXtreamArchiveStream);

    struct Case {
        const char* user;
        const char* extension;
    };
    for (const Case& c : {Case{"demo", ".m3u8"}, Case{"tsonly", ".ts"}}) {
        SCOPED_TRACE(c.user);
        XtreamClient account(Account(c.user));
        const XtreamLogin login = account.Login(Now());
        const std::string address =
            LiveAddress(account.Account(), streams.items[1].id, ChooseLiveFormat(login.formats));
        EXPECT_TRUE(EndsWith(address, c.extension)) << address;
        EXPECT_EQ(account.Probe(address), 200);
        // The other format is refused by the tsonly account.
        const LiveFormat other =
            ChooseLiveFormat(login.formats) == LiveFormat::Hls ? LiveFormat::Ts : LiveFormat::Hls;
        const long otherStatus = account.Probe(LiveAddress(account.Account(), "101", other));
        EXPECT_EQ(otherStatus, std::string(c.user) == "tsonly" ? 403 : 200);
    }
}

TEST_F(XtreamPanelTest, FilmsSeriesAndTheShortGuide) {
    XtreamClient client(Account("demo"));
    const auto films = ReadFilms(client.List(kFilms).body, kMostXtreamEntries);
    ASSERT_EQ(films.items.size(), 2u);
    const XtreamFilmInfo info = ReadFilmInfo(client.Info("get_vod_info", "&vod_id=1002").body);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.durationSeconds, 30);
    EXPECT_EQ(client.Probe(FilmAddress(client.Account(), info.id, info.extension)), 404)
        << "the stand-in's film file is no part of this server";

    const auto series = ReadSeriesList(client.List(kSeries).body, kMostXtreamEntries);
    ASSERT_EQ(series.items.size(), 1u);
    const XtreamSeriesInfo seasons =
        ReadSeriesInfo(client.Info("get_series_info", "&series_id=" + series.items[0].id).body);
    ASSERT_EQ(seasons.seasons.size(), 2u);
    EXPECT_EQ(seasons.seasons[0].episodes.size(), 2u);
    const XtreamEpisode* next = NextEpisode(seasons, seasons.seasons[0].episodes[1].id);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->season, 2);

    for (const char* id : {"101", "102"}) {  // an object, an array
        const auto guide =
            ReadShortGuide(client.Info("get_short_epg", std::string("&stream_id=") + id).body);
        ASSERT_EQ(guide.size(), 8u) << id;
        EXPECT_EQ(guide[0].title, Gbk("早间新闻"));
    }
    // The expired account logs in but lists nothing.
    XtreamClient expired(Account("expired"));
    const auto none = ReadFilms(expired.List(kFilms).body, kMostXtreamEntries);
    EXPECT_TRUE(none.valid);
    EXPECT_TRUE(none.items.empty());
}

TEST_F(XtreamPanelTest, GuideAddressServesTheAccountsGuide) {
    XtreamClient client(Account("demo"));
    EXPECT_EQ(client.Probe(GuideAddress(client.Account())), 200);
    XtreamClient wrong(Account("demo", "nope"));
    EXPECT_EQ(wrong.Probe(GuideAddress(wrong.Account())), 401);
}

TEST(XtreamTimeshiftTest, RestFormElsePhpWithTheStartInTheServersClock) {
    struct Case {
        const char* name;
        bool rest;
        int64_t serverOffset;  // the panel's clock, east of UTC
        int64_t offsetUsed;    // what the player believes of it
        std::optional<TimeshiftForm> form;
    };
    constexpr int64_t kEast8 = 8 * 3600;
    constexpr int64_t kWest5 = -5 * 3600;
    const Case cases[] = {
        {"rest", true, kEast8, kEast8, TimeshiftForm::Rest},
        {"php only", false, kEast8, kEast8, TimeshiftForm::Php},
        {"west of UTC", true, kWest5, kWest5, TimeshiftForm::Rest},
        // Written in UTC, the start lies hours after now in the server's clock: no archive.
        {"start written in UTC", true, kWest5, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        demo::XtreamPanelOptions options;
        options.restTimeshift = c.rest;
        options.serverOffset = c.serverOffset;
        PanelServer server(options);
        XtreamClient client({server.Base(), "demo", "demo123"});
        const XtreamLogin login = client.Login(Now());
        EXPECT_EQ(login.serverOffset, c.serverOffset);
        const int64_t hourAgo = Now() - 3600;
        EXPECT_EQ(ProbeTimeshift(client, demo::kXtreamArchiveStream, hourAgo, c.offsetUsed, 30),
                  c.form);
    }
}

TEST(XtreamQuirkTest, BrowserAgentAfterA403IsKept) {
    demo::XtreamPanelOptions options;
    options.browserAgentOnly = true;
    options.prefix = "/panel";
    PanelServer server(options);
    XtreamClient client({server.Base("/panel"), "demo", "demo123"});
    EXPECT_FALSE(client.UsesBrowserAgent());
    EXPECT_TRUE(client.Login(Now()).ok);
    EXPECT_TRUE(client.UsesBrowserAgent());
    EXPECT_TRUE(StartsWith(client.UserAgent(), "Mozilla/"));
    EXPECT_EQ(ReadCategories(client.List(kLiveCategories).body, 10).items.size(), 2u);

    // A 403 that stays a 403 keeps the player's own agent.
    demo::XtreamPanelOptions plain;
    PanelServer other(plain);
    XtreamClient expired({other.Base(), "expired", "demo123"});
    EXPECT_EQ(expired.Probe(LiveAddress(expired.Account(), "101", LiveFormat::Hls)), 403);
    EXPECT_FALSE(expired.UsesBrowserAgent());
}

class XtreamPageTest : public testing::Test {
  protected:
    void WriteList(const std::string& extra = {}) {
        test::WriteFile(run_ / "tv.txt",
                        "我的频道\n新闻,http://h/a.m3u8\n演示,xtream:http://demo:demo123@" +
                            server_.Base().substr(7) + "\n" + extra);
        ASSERT_EQ(MoveXtreamPasswords(run_.Path(), store_).moved, 1);
    }
    std::vector<ChannelCategory> Page(std::vector<std::string>* guides = nullptr) {
        auto categories = ParseCustomList(ReadListFile(run_ / "tv.txt"));
        ExpandXtreamAccounts(categories, run_.Path(), store_, guides);
        return categories;
    }
    XtreamAccount Stored() const {
        return {server_.Base(), "demo",
                store_.ReadProtectedText(XtreamPasswordName({server_.Base(), "demo", {}}))};
    }

    test::TempDir run_;
    SettingsStore store_{run_ / "settings.reg", run_ / "key"};
    PanelServer server_{demo::XtreamPanelOptions{}};
};

TEST_F(XtreamPageTest, LiveCategoriesFromTheKeptListsAndTheAccountsGuide) {
    WriteList();
    EXPECT_EQ(Page().size(), 1u) << "nothing kept yet: the account adds no category";
    const XtreamRefresh refresh = RefreshXtreamAccount(run_.Path(), Stored(), Now());
    ASSERT_TRUE(refresh.login.ok);
    EXPECT_TRUE(refresh.replaced);
    EXPECT_FALSE(RefreshXtreamAccount(run_.Path(), Stored(), Now()).replaced);

    std::vector<std::string> guides;
    const auto categories = Page(&guides);
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0].entries.size(), 1u);
    EXPECT_EQ(ToUtf8(categories[1].name), "演示 · 新闻");
    EXPECT_EQ(ToUtf8(categories[2].name), "演示 · 体育");
    ASSERT_EQ(categories[1].entries.size(), 2u);
    const ChannelEntry& news = categories[1].entries[0];
    EXPECT_EQ(ToUtf8(news.address), "xtream:演示/live/101");
    EXPECT_EQ(news.tvgId, "public");
    ASSERT_EQ(guides, std::vector<std::string>{GuideAddress(Stored())});

    // The item plays through the kept format, and its archive through the probed form.
    PlayRecord record;
    ASSERT_TRUE(ResolveXtreamItem(news.address, run_.Path(), store_, record));
    EXPECT_EQ(record.address, LiveAddress(Stored(), "101", LiveFormat::Hls));
    // No form answers for a start the archive does not hold; none is kept then.
    EXPECT_FALSE(ResolveXtreamArchive(news.address, Now() + 3600, 30, run_.Path(), store_, record));
    EXPECT_EQ(ReadXtreamKept(XtreamFolder(run_.Path(), Stored())).timeshiftForm, -1);
    ASSERT_TRUE(ResolveXtreamArchive(news.address, Now() - 3600, 30, run_.Path(), store_, record));
    EXPECT_TRUE(StartsWith(record.address, server_.Base() + "/timeshift/demo/demo123/30/"));
    EXPECT_EQ(ReadXtreamKept(XtreamFolder(run_.Path(), Stored())).timeshiftForm,
              static_cast<int>(TimeshiftForm::Rest));
}

TEST_F(XtreamPageTest, AGuideOfTheUsersOwnReplacesTheAccounts) {
    WriteList("指南,epg:http://h/guide.xml\n");
    RefreshXtreamAccount(run_.Path(), Stored(), Now());
    std::vector<std::string> guides;
    EXPECT_EQ(Page(&guides).size(), 3u);
    EXPECT_TRUE(guides.empty());
}

// The account's archive channel in the guide: which programmes play back, and the request the
// grid makes for one becoming the timeshift address in the form the server answers.
TEST(XtreamArchiveTest, TheGuidePlaysAnArchiveChannelsPastThroughTheServersTimeshift) {
    constexpr int64_t kDay = 24 * 3600;
    constexpr int64_t kServerOffset = 8 * 3600;  // the panel's clock
    struct Case {
        const char* name;
        bool rest;
        TimeshiftForm form;
    };
    for (const Case& c :
         {Case{"rest", true, TimeshiftForm::Rest}, Case{"php only", false, TimeshiftForm::Php}}) {
        SCOPED_TRACE(c.name);
        demo::XtreamPanelOptions options;
        options.restTimeshift = c.rest;
        options.serverOffset = kServerOffset;
        PanelServer server(options);
        test::TempDir run;
        SettingsStore store(run / "settings.reg", run / "key");
        test::WriteFile(run / "tv.txt", "我的频道\n演示,xtream:http://demo:demo123@" +
                                            server.Base().substr(7) + "\n");
        ASSERT_EQ(MoveXtreamPasswords(run.Path(), store).moved, 1);
        const XtreamAccount account{server.Base(), "demo", "demo123"};
        const int64_t now = Now();
        ASSERT_TRUE(RefreshXtreamAccount(run.Path(), account, now).login.ok);
        auto categories = ParseCustomList(ReadListFile(run / "tv.txt"));
        ExpandXtreamAccounts(categories, run.Path(), store, nullptr);
        ASSERT_EQ(categories.size(), 2u);
        const std::vector<ChannelEntry>& news = categories[0].entries;
        ASSERT_EQ(news.size(), 2u);
        ASSERT_NE(news[0].catchup, nullptr);
        EXPECT_EQ(news[0].catchup->days, 3);  // tv_archive_duration
        EXPECT_EQ(news[1].catchup, nullptr);  // no tv_archive

        Guide guide;
        guide.lists = {{{now - 4 * kDay, now - 4 * kDay + 1800, "old"},
                        {now - 2400, now - 600, "past"},
                        {now - 600, now + 1200, "on now"},
                        {now + 1200, now + 3000, "next"}}};
        guide.listOf = {0, 0};
        GuideBoard board;
        board.Take(news, std::move(guide));
        const GuideGrid grid(news, board, now);
        EXPECT_GE(grid.From(), now - 3 * kDay);  // as deep as the archive

        const std::string live = Gbk("xtream:演示/live/101");
        const std::string past = live + "/" + std::to_string(now - 2400) + "/30";
        const std::string fromStart = live + "/" + std::to_string(now - 600) + "/10";
        struct Spot {
            GuideSpot spot;
            bool playsBack;
            GuideUse use;
            std::string address;
        };
        const Spot spots[] = {
            {{0, 0}, false, GuideUse::NoArchive, ""},  // older than the archive
            {{0, 1}, true, GuideUse::Archive, past},  {{0, 2}, true, GuideUse::Live, live},
            {{0, 3}, false, GuideUse::NotYet, ""},    {{1, 1}, false, GuideUse::NoArchive, ""},
        };
        const FixedTimeZone utc(0);
        for (const Spot& spot : spots) {
            SCOPED_TRACE(spot.spot.row * 10 + spot.spot.programme);
            EXPECT_EQ(grid.CanPlayBack(spot.spot, now), spot.playsBack);
            const GuidePlay play = grid.Play(spot.spot, now, utc);
            EXPECT_EQ(play.use, spot.use);
            EXPECT_EQ(play.address, spot.address);
        }
        // "从头播放" on the programme on now: its archive up to now.
        EXPECT_EQ(grid.FromStart({0, 2}, now, utc).address, fromStart);

        for (const auto& [request, start, minutes] :
             {std::tuple{past, now - 2400, 30}, std::tuple{fromStart, now - 600, 10}}) {
            const std::optional<XtreamArchiveItem> archive = ParseXtreamArchive(request);
            ASSERT_TRUE(archive);
            PlayRecord record;
            ASSERT_TRUE(ResolveXtreamArchive(XtreamItemAddress(archive->live), archive->start,
                                             archive->minutes, run.Path(), store, record));
            EXPECT_EQ(record.address,
                      TimeshiftAddress(account, "101", start, kServerOffset, minutes, c.form));
        }
        EXPECT_EQ(ReadXtreamKept(XtreamFolder(run.Path(), account)).timeshiftForm,
                  static_cast<int>(c.form));
    }
}

}  // namespace
}  // namespace norla
