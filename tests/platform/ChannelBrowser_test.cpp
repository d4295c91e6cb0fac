#include "player/platform/qt/QtChannelBrowser.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QTest>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

#include "player/channels/ChannelPage.h"
#include "player/channels/LinkRouter.h"
#include "player/core/Text.h"
#include "player/guide/GuideBoard.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/RecordingLinkActions.h"
#include "tests/support/WebClick.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

// The scheme must be known before the test main creates the QApplication.
[[maybe_unused]] const bool kSchemeRegistered = [] {
    QtChannelBrowser::RegisterScheme();
    return true;
}();

// Page loads in a busy display take their time.
constexpr int kWaitMs = 15000;

using test::RecordingLinkActions;

// Keeps every address the browser reports and hands it on to the real router.
class Recorder : public NavigationObserver {
  public:
    explicit Recorder(LinkRouter& router) : router_(router) {}
    void OnBrowserBeforeNavigate(std::string_view address, AddressOrigin page) override {
        addresses.emplace_back(address);
        router_.OnBrowserBeforeNavigate(address, page);
    }
    std::vector<std::string> addresses;

  private:
    LinkRouter& router_;
};

class ChannelBrowserTest : public testing::Test {
  protected:
    ChannelBrowserTest() : recorder(router) {
        browser.resize(360, 600);
        browser.SetObserver(&recorder);
        QObject::connect(&browser, &QWebEngineView::loadFinished,
                         [this](bool ok) { (ok ? loadsOk : loadsFailed)++; });
        browser.show();
    }

    // Writes a page built from a list text (UTF-8) and waits until it has loaded.
    void ShowList(const std::string& list) {
        int32_t counter = 0;
        ShowPage(BuildChannelPageText(Gbk(list), false, counter));
    }
    void ShowPage(const std::string& page) {
        const int before = loadsOk;
        browser.WritePage(page, kWrittenPageBase);
        ASSERT_TRUE(QTest::qWaitFor([&] { return loadsOk > before || loadsFailed > 0; }, kWaitMs));
        ASSERT_EQ(loadsFailed, 0);
    }

    QVariant Evaluate(const QString& script) {
        QVariant result;
        bool done = false;
        browser.page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
        return result;
    }

    // A user's click, with the mouse, after opening the link's folded category.
    void Click(const QString& id) {
        Evaluate(QStringLiteral("(() => { const list = document.getElementById('%1')"
                                ".closest('.boxmain'); if (list && list.style.display == 'none')"
                                " list.style.display = 'block'; return true; })()")
                     .arg(id));
        ASSERT_TRUE(test::UserClick(browser, u"#"_s + id));
    }
    // The names of the channels the page shows now, joined by "|".
    QString VisibleChannels() {
        return Evaluate(
                   u"[...document.querySelectorAll('#tvlist a[onclick]')]"_s
                   u".filter(a => a.offsetParent).map(a => a.textContent).join('|')"_s)
            .toString();
    }
    // Puts the text into the search field as typing would (the field need not have the focus).
    void Search(const QString& text) {
        Evaluate(QStringLiteral("(() => { const f = document.getElementById('search');"
                                " f.value = %1; f.dispatchEvent(new Event('input')); return true;"
                                " })()")
                     .arg(QStringLiteral("'") + text + QStringLiteral("'")));
    }
    // A click the page's own script makes.
    void ScriptClick(const QString& id) {
        Evaluate(QStringLiteral("document.getElementById('%1').click(); true").arg(id));
    }

    // The router's link pause runs on this clock: a test steps past it instead of waiting.
    void PassLinkPause() { nowMs += LinkRouter::kLinkPauseMs; }

    int64_t nowMs = 0;
    RecordingLinkActions actions;
    LinkRouter router{actions, [this] { return nowMs; }};
    Recorder recorder;
    QtChannelBrowser browser;
    int loadsOk = 0;
    int loadsFailed = 0;
};

TEST_F(ChannelBrowserTest, EveryClickOnTheSameLinkArrivesWithItsChineseName) {
    ShowList("体育\n中央 一台,tvbus://a#tvbus://b");
    recorder.addresses.clear();

    Click(QStringLiteral("channel_1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 1; }, kWaitMs));
    PassLinkPause();
    Click(QStringLiteral("channel_1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 2; }, kWaitMs));

    const std::string play = Gbk("play [tvbus://a#tvbus://b] [中央 一台]");
    EXPECT_EQ(actions.lines, (std::vector<std::string>{play, play}));
    // One report per click: the fragment change of the first click is not reported again.
    ASSERT_EQ(recorder.addresses.size(), 2u);
    EXPECT_TRUE(StartsWith(recorder.addresses[0], "norla://local/page.html?page="));
    EXPECT_TRUE(EndsWith(recorder.addresses[0],
                         Gbk("#open('中央%20一台').Play('tvbus://a|$|tvbus://b').Num('1')")));
    EXPECT_EQ(recorder.addresses[1], recorder.addresses[0]);
}

TEST_F(ChannelBrowserTest, PageScriptsRunAndPlayErrorMarksTheClickedChannel) {
    ShowList("A\nc1,tvbus://1\nc2,tvbus://2");
    Evaluate(QStringLiteral("setmenu('19189'); true"));
    EXPECT_EQ(Evaluate(QStringLiteral("document.getElementById('m19189').style.display")),
              QVariant(QStringLiteral("block")));
    Click(QStringLiteral("channel_2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 1; }, kWaitMs));
    EXPECT_EQ(Evaluate(QStringLiteral("clickNum")).toInt(), 2);

    browser.Navigate("javascript:playError('#FF0000')");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Evaluate(QStringLiteral("document.getElementById('channel_2').style.color")) ==
                   QVariant(QStringLiteral("rgb(255, 0, 0)"));
        },
        kWaitMs));

    // The page address now ends in the channel's fragment; refreshing must not play it again.
    PassLinkPause();
    const int before = loadsOk;
    browser.Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadsOk > before; }, kWaitMs));
    QTest::qWait(300);
    EXPECT_EQ(actions.lines.size(), 1u);
    EXPECT_EQ(Evaluate(QStringLiteral("document.querySelectorAll('a[onclick]').length")).toInt(),
              2);
}

// The written page counts only its user's own clicks, even in a browser that lets service pages'
// scripts play: a fragment or a click its script makes routes nothing.
TEST_F(ChannelBrowserTest, TheWrittenPageIgnoresWhatItsScriptDoes) {
    browser.SetPageTrust({{}, true});
    ShowList("A\nc1,tvbus://1");
    recorder.addresses.clear();
    Evaluate(QStringLiteral("location.hash = 'open(\\'频道 1\\').Play(\\'u\\')'; true"));
    ScriptClick(QStringLiteral("channel_1"));
    QTest::qWait(500);
    EXPECT_TRUE(recorder.addresses.empty());
    EXPECT_TRUE(actions.lines.empty());
}

// A service list page that plays through its scripts: a <div onclick> that sets the fragment and
// a timed fragment change both play, once each, as coming from the service. Its script's
// navigation to another origin plays nothing, and neither does the page it led to.
TEST_F(ChannelBrowserTest, ServicePageScriptsPlayWithinTheirOrigin) {
    test::FixtureServer service;
    test::FixtureServer other;
    // Quotes escaped: the address sits inside the handler's quoted text.
    const std::string elsewhere =
        other.Url("/x.html#open(%27O%27).Play(%27http://127.0.0.1:9/o.ts%27)");
    other.Reply("/x.html",
                "<html><body><script>location.hash = \"open('P').Play('http://127.0.0.1:9/p.ts')\";"
                " document.title = 'ran';</script></body></html>",
                "text/html");
    service.Reply(
        "/list.html",
        "<html><body style='margin:0'>"
        "<div id='div' style='width:200px;height:40px' onclick=\"location.hash = "
        "'open(\\'D\\').Play(\\'http://127.0.0.1:9/d.ts\\')'\">D</div>"
        "<div id='away' style='width:200px;height:40px' onclick=\"location.href = '" +
            elsewhere +
            "'\">away</div>"
            "<script>setTimeout(function () { location.hash = "
            "\"open('T').Play('http://127.0.0.1:9/t.ts')\"; }, 300);</script></body></html>",
        "text/html");
    browser.SetPageTrust({{service.Url("/")}, true});

    int before = loadsOk;
    browser.Navigate(service.Url("/list.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadsOk > before; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 1; }, kWaitMs));
    EXPECT_EQ(actions.lines[0], "play [http://127.0.0.1:9/t.ts] [T] from the service");

    PassLinkPause();
    ASSERT_TRUE(test::UserClick(browser, u"#div"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 2; }, kWaitMs));
    EXPECT_EQ(actions.lines[1], "play [http://127.0.0.1:9/d.ts] [D] from the service");

    PassLinkPause();
    before = loadsOk;
    ASSERT_TRUE(test::UserClick(browser, u"#away"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.title() == u"ran"_s; }, kWaitMs));
    QTest::qWait(500);
    EXPECT_EQ(actions.lines.size(), 2u);
}

// The page is converted and served in pieces: every Chinese name must come through whole.
TEST_F(ChannelBrowserTest, PageAboveTwoMegabytesStillShows) {
    constexpr int kChannels = 25000;
    const std::string chinese = Gbk("频道");
    std::string list = "Big\n";
    for (int i = 1; i <= kChannels; ++i)
        list += chinese + " number " + std::to_string(i) + " with a rather long name,tvbus://" +
                std::string(40, 'x') + "\n";
    int32_t counter = 0;
    const std::string page = BuildChannelPageText(list, false, counter);
    ASSERT_GT(page.size(), 2u * 1024 * 1024 + 100000);
    ShowPage(page);
    EXPECT_EQ(Evaluate(u"[...document.querySelectorAll('a[onclick]')]"_s
                       u".filter(a => /^频道 number \\d+ with a rather long name$/"_s
                       u".test(a.textContent)).length"_s)
                  .toInt(),
              kChannels);
    Click(QStringLiteral("channel_%1").arg(kChannels));
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 1; }, kWaitMs));
    EXPECT_EQ(actions.lines[0], "play [tvbus://" + std::string(40, 'x') + "] [" + chinese +
                                    " number " + std::to_string(kChannels) +
                                    " with a rather long name]");

    // Searching filters in the page, key by key, however long the list.
    ASSERT_TRUE(test::UserClick(browser, u"#search"_s));
    QTest::keyClicks(browser.focusProxy(), u"number 2499"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return VisibleChannels().count(u'|') == 10; }, kWaitMs))
        << VisibleChannels().toStdString();  // 2499, and 24990 to 24999
    // Measured, not asserted: the time each key takes, the page laid out again after it.
    const QString perKey =
        Evaluate(QStringLiteral("(() => { const out = []; for (const k of ['n', 'nu', 'x', '',"
                                " '12', '123']) { const t = performance.now(); findChannels(k);"
                                " document.body.offsetHeight; out.push(`'${k}' ${(performance.now()"
                                " - t).toFixed(0)} ms`); } return out.join(', '); })()"))
            .toString();
    RecordProperty("filter_per_key", perKey.toStdString());
    std::printf("filtering %d channels in one category: %s\n", kChannels,
                perKey.toStdString().c_str());
}

// Typing into the search field keeps the channels whose names hold the text, in any case and
// anywhere in the name, Chinese too; categories with a match open, the rest hide. Enter plays
// the first match as a click on it would, and clearing the search folds the page back.
TEST_F(ChannelBrowserTest, SearchFiltersAsEachKeyIsTypedAndEnterPlaysTheFirstMatch) {
    ShowList(
        "体育\nCCTV-5 体育,tvbus://5\n五星体育,tvbus://w\n新闻\nCCTV-13 新闻,tvbus://13\n"
        "BBC News,http://b/n#http://b/m");
    Evaluate(QStringLiteral("setmenu('19192'); true"));  // the user opened "新闻"
    ASSERT_TRUE(test::UserClick(browser, u"#search"_s));
    QTest::keyClicks(browser.focusProxy(), u"cCtV"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return VisibleChannels() == u"CCTV-5 体育|CCTV-13 新闻"_s; },
                                kWaitMs))
        << VisibleChannels().toStdString();
    EXPECT_EQ(Evaluate(u"document.getElementById('m19189').style.display"_s).toString(),
              u"block"_s);

    Search(QStringLiteral("体育"));
    EXPECT_EQ(VisibleChannels(), u"CCTV-5 体育|五星体育"_s);
    EXPECT_EQ(Evaluate(u"document.getElementById('mt19192').offsetParent"_s).toString(), u""_s);
    Search(QStringLiteral("ｎｅｗｓ"));  // wide letters match as narrow ones
    EXPECT_EQ(VisibleChannels(), u"BBC News"_s);
    Search(QStringLiteral("nothing like it"));
    EXPECT_EQ(VisibleChannels(), u""_s);

    Search(QStringLiteral("news"));
    QTest::keyClick(browser.focusProxy(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 1; }, kWaitMs));
    EXPECT_EQ(actions.lines[0], "play [http://b/n#http://b/m] [BBC News]");
    EXPECT_EQ(Evaluate(u"clickNum"_s).toInt(), 4);

    // An Enter the page's script makes plays nothing.
    PassLinkPause();
    Evaluate(
        u"document.getElementById('search').dispatchEvent(new KeyboardEvent('keydown',"_s
        u" {key: 'Enter', bubbles: true})); true"_s);
    QTest::qWait(500);
    EXPECT_EQ(actions.lines.size(), 1u);

    // Escape empties the field: every channel is back and the categories fold as before.
    QTest::keyClick(browser.focusProxy(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Evaluate(u"$('search').value"_s).toString().isEmpty(); }, kWaitMs));
    EXPECT_EQ(Evaluate(u"document.getElementById('m19189').style.display"_s).toString(), u"none"_s);
    EXPECT_EQ(Evaluate(u"document.getElementById('m19192').style.display"_s).toString(),
              u"block"_s);
    EXPECT_EQ(VisibleChannels(), u"CCTV-13 新闻|BBC News"_s);
}

// The search looks at the channel names alone, never at the stars drawn after them, also in a
// category whose text holds more than its channels' lines.
TEST_F(ChannelBrowserTest, SearchMatchesTheNamesAndNotTheirStars) {
    const struct {
        const char16_t* query;
        const char16_t* shown;
    } cases[] = {
        {u"☆", u"明星☆秀"},
        {u"秀☆", u""},
        {u"星", u"明星☆秀|星光"},
        {u"光☆", u""},
    };
    for (const bool note : {false, true}) {
        ShowList("综艺\n明星☆秀,tvbus://s\n星光,tvbus://g\n");
        if (note)
            Evaluate(
                u"document.querySelectorAll('#tvlist div.boxmain')[1].append('注\\n'); true"_s);
        for (const auto& c : cases) {
            Search(QString::fromUtf16(c.query));
            EXPECT_EQ(VisibleChannels(), QString::fromUtf16(c.shown))
                << "query " << QString::fromUtf16(c.query).toStdString() << ", note " << note;
        }
    }
}

// A star reports only its link number; the page that comes back after it keeps the open
// categories and the search.
TEST_F(ChannelBrowserTest, AStarAsksByLinkNumberAndTheRebuiltPageKeepsTheView) {
    const std::string list = "A\na1,tvbus://1\nB\nb1,tvbus://2\nb2,tvbus://3";
    ShowList(list);
    Evaluate(QStringLiteral("setmenu('19191'); true"));
    Search(QStringLiteral("b"));
    ASSERT_TRUE(test::UserClick(browser, u"a[href='#user://favorite/3']"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 1; }, kWaitMs));
    EXPECT_EQ(actions.lines[0], "star 3");

    ShowList(list);
    EXPECT_EQ(Evaluate(u"$('search').value"_s).toString(), u"b"_s);
    EXPECT_EQ(VisibleChannels(), u"b1|b2"_s);
    Search(QString());
    EXPECT_EQ(Evaluate(u"document.getElementById('m19189').style.display"_s).toString(), u"none"_s);
    EXPECT_EQ(Evaluate(u"document.getElementById('m19191').style.display"_s).toString(),
              u"block"_s);
}

TEST_F(ChannelBrowserTest, ServicePageLinksArriveToo) {
    httplib::Server server;
    server.Get("/list.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><body><a id='mine' href='#user://mytv'>mine</a>"
            "<a id='vod' href='other.html#vod:abc def'>vod</a></body></html>",
            "text/html");
    });
    server.set_keep_alive_max_count(1);  // no idle connection holds up stop()
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    const std::string list = "http://127.0.0.1:" + std::to_string(port) + "/list.html";
    browser.SetPageTrust({{"http://127.0.0.1:" + std::to_string(port) + "/other/path"}});

    const int before = loadsOk;
    browser.Navigate(list);
    const bool loaded = QTest::qWaitFor([&] { return loadsOk > before; }, kWaitMs);
    if (loaded) {
        Click(QStringLiteral("mine"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 2; }, kWaitMs));
        PassLinkPause();
        Click(QStringLiteral("vod"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 3; }, kWaitMs));
    }
    server.stop();
    serving.join();

    ASSERT_TRUE(loaded);
    EXPECT_EQ(actions.lines,
              (std::vector<std::string>{"ismytv 1", "local page", "parsed [vod:abc%20def]"}));
    EXPECT_EQ(recorder.addresses.size(), 2u);  // the clicks; the page load is no link
    EXPECT_EQ(recorder.addresses.back(),
              "http://127.0.0.1:" + std::to_string(port) + "/other.html#vod:abc%20def");
}

// Pages that are not the service's own: a frame of another origin inside the service's page,
// and a page of another host that a link led to. Their scripts and the user's clicks on them
// route nothing; the service page's own link still plays.
TEST_F(ChannelBrowserTest, FramesAndOtherOriginsRouteNothing) {
    test::FixtureServer service;
    test::FixtureServer other;
    const std::string play = "#open('X').Play('http://127.0.0.1:9/x.ts')";
    // Sets its own fragment as soon as it runs, and offers a link filling the whole frame.
    const std::string hostile =
        "<html><body style='margin:0'><a id='x' href=\"" + play +
        "\" style='display:block;width:100%;height:100%'>x</a><script>location.hash = \"" +
        play.substr(1) + "\"; document.title = 'ran';</script></body></html>";
    other.Reply("/frame.html", hostile, "text/html");
    other.Reply("/elsewhere.html", hostile, "text/html");
    service.Reply("/list.html",
                  "<html><body style='margin:0'><iframe id='frame' src='" +
                      other.Url("/frame.html") +
                      "' style='width:300px;height:120px;border:0'></iframe><br>"
                      "<a id='good' href=\"#open('G').Play('http://127.0.0.1:9/g.ts')\">g</a><br>"
                      "<a id='away' href='" +
                      other.Url("/elsewhere.html") + "'>away</a></body></html>",
                  "text/html");
    // Even with the service page's scripts counted.
    browser.SetPageTrust({{service.Url("/")}, true});

    int before = loadsOk;
    browser.Navigate(service.Url("/list.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadsOk > before; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.RequestCount() >= 1; }, kWaitMs));
    QTest::qWait(500);
    ASSERT_TRUE(test::UserClick(browser, u"#frame"_s));  // lands on the frame's link
    QTest::qWait(500);
    EXPECT_TRUE(recorder.addresses.empty());

    Click(QStringLiteral("good"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.lines.size() == 1; }, kWaitMs));
    EXPECT_EQ(actions.lines[0], "play [http://127.0.0.1:9/g.ts] [G] from the service");

    PassLinkPause();
    before = loadsOk;
    Click(QStringLiteral("away"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadsOk > before; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.title() == QStringLiteral("ran"); }, kWaitMs));
    Click(QStringLiteral("x"));
    QTest::qWait(500);
    EXPECT_EQ(actions.lines.size(), 1u);
    EXPECT_EQ(recorder.addresses.size(), 2u);  // the good link and the link that led away
}

TEST_F(ChannelBrowserTest, WrittenPageTakesStylesFromAnotherHost) {
    httplib::Server server;
    server.set_keep_alive_max_count(1);
    server.Get("/user/css/public.css", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("#phone { color: rgb(1, 2, 3); }", "text/css");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    ShowPage(
        "<html><head><link rel=\"stylesheet\" href=\"http://127.0.0.1:" + std::to_string(port) +
        "/user/css/public.css\"></head><body><span id=\"phone\">1</span></body></html>");
    const bool styled = QTest::qWaitFor(
        [&] {
            return Evaluate(QStringLiteral(
                       "getComputedStyle(document.getElementById('phone')).color")) ==
                   QVariant(QStringLiteral("rgb(1, 2, 3)"));
        },
        5000);
    server.stop();
    serving.join();
    EXPECT_TRUE(styled);
}

// The guide's line under a channel: what is on now and when it ends; it moves on by itself when
// the programme ends, hides with its channel, and a channel without guide data has none.
TEST_F(ChannelBrowserTest, GuideLinesShowWhatIsOnAndMoveOnByThemselves) {
    std::vector<ChannelEntry> shown;
    int32_t counter = 0;
    std::string page = BuildChannelPageText(Gbk("电视\n一台,http://a/1\n二台,http://a/2\n"), false,
                                            counter, &shown);
    const auto t = static_cast<int64_t>(std::time(nullptr));
    Guide guide;
    guide.lists = {{{t - 600, t + 600, "早间新闻"}, {t + 600, t + 1800, "午间</script>剧场"}}};
    guide.listOf = {0, -1};
    GuideBoard board;
    board.Take(shown, std::move(guide));
    // As the player does: the page script at its end, the data once it loaded.
    page.insert(page.rfind("</body>"), GuideBoard::PageScript());
    ShowPage(page);
    Evaluate(QString::fromStdString(ToUtf8(board.ShowScript(shown, t))) + u"; true"_s);

    const auto clock = [](int64_t at) {
        const std::time_t seconds = at;
        std::tm local{};
        localtime_r(&seconds, &local);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
        return QString::fromLatin1(text);
    };
    const QString line = u"$('channel_%1').getAttribute('data-g') || ''"_s;
    EXPECT_EQ(Evaluate(line.arg(1)).toString(), u"早间新闻  至 "_s + clock(t + 600));
    EXPECT_EQ(Evaluate(line.arg(2)).toString(), u""_s);

    // The page's clock now runs from a second before the programme's end: the page wakes at
    // that end by itself and shows the next programme.
    const int wait = Evaluate(
                         u"var from = Date.now(); guide.clock = function () {"
                         u" return %1 + (Date.now() - from) / 1000; }; guideTick()"_s.arg(t + 599))
                         .toInt();
    EXPECT_GE(wait, 900);
    EXPECT_LE(wait, 1100);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Evaluate(line.arg(1)).toString().startsWith(u"午间</script>剧场"_s); },
        kWaitMs));
    EXPECT_EQ(Evaluate(line.arg(1)).toString(), u"午间</script>剧场  至 "_s + clock(t + 1800));

    // The search hides a channel's line with it.
    Evaluate(u"findChannels('二台'); true"_s);
    EXPECT_EQ(Evaluate(u"getComputedStyle($('channel_1')).display"_s).toString(), u"none"_s);

    // Fresh data replaces the lines; a channel no longer in it loses its line.
    Evaluate(u"guideShow(\"\", 0); true"_s);
    EXPECT_EQ(Evaluate(line.arg(1)).toString(), u""_s);
}

}  // namespace
}  // namespace norla
