#include "player/platform/qt/QtChannelBrowser.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <thread>

#include "player/channels/ChannelPage.h"
#include "player/channels/LinkRouter.h"
#include "player/core/Text.h"

namespace norla {
namespace {

// The scheme must be known before the test main creates the QApplication.
[[maybe_unused]] const bool kSchemeRegistered = [] {
    QtChannelBrowser::RegisterScheme();
    return true;
}();

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void Pause(int ms) {
    WaitUntil([] { return false; }, ms);
}

class PlayLog : public LinkActions {
  public:
    void PersistListMode(int32_t mytv) override { Add("ismytv " + std::to_string(mytv)); }
    void ShowLocalChannelPage() override { Add("local page"); }
    void ShowServerChannelPage() override { Add("server page"); }
    void OpenSignIn() override { Add("sign-in"); }
    void OpenUserCenter() override { Add("user center"); }
    void PlayAddress(std::string_view address, std::string_view title) override {
        Add("play [" + std::string(address) + "] [" + std::string(title) + "]");
    }
    void PlayParsedAddress(std::string_view address) override {
        Add("parsed [" + std::string(address) + "]");
    }
    void Add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

// Keeps every address the browser reports and hands it on to the real router.
class Recorder : public NavigationObserver {
  public:
    explicit Recorder(LinkRouter& router) : router_(router) {}
    void OnBrowserBeforeNavigate(std::string_view address) override {
        addresses.emplace_back(address);
        router_.OnBrowserBeforeNavigate(address);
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
        ASSERT_TRUE(WaitUntil([&] { return loadsOk > before || loadsFailed > 0; }));
        ASSERT_EQ(loadsFailed, 0);
    }

    QVariant Evaluate(const QString& script) {
        QVariant result;
        bool done = false;
        browser.page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return done; }));
        return result;
    }

    void Click(const QString& id) {
        Evaluate(QStringLiteral("document.getElementById('%1').click(); true").arg(id));
    }

    PlayLog actions;
    LinkRouter router{actions};
    Recorder recorder;
    QtChannelBrowser browser;
    int loadsOk = 0;
    int loadsFailed = 0;
};

TEST_F(ChannelBrowserTest, EveryClickOnTheSameLinkArrivesWithItsChineseName) {
    ShowList("体育\n中央 一台,tvbus://a#tvbus://b");
    recorder.addresses.clear();

    Click(QStringLiteral("channel_1"));
    ASSERT_TRUE(WaitUntil([&] { return actions.lines.size() == 1; }));
    Pause(1100);
    Click(QStringLiteral("channel_1"));
    ASSERT_TRUE(WaitUntil([&] { return actions.lines.size() == 2; }));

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
    ASSERT_TRUE(WaitUntil([&] { return actions.lines.size() == 1; }));
    EXPECT_EQ(Evaluate(QStringLiteral("clickNum")).toInt(), 2);

    browser.Navigate("javascript:playError('#FF0000')");
    EXPECT_TRUE(WaitUntil([&] {
        return Evaluate(QStringLiteral("document.getElementById('channel_2').style.color")) ==
               QVariant(QStringLiteral("rgb(255, 0, 0)"));
    }));

    // The page address now ends in the channel's fragment; refreshing must not play it again.
    Pause(1100);
    const int before = loadsOk;
    browser.Refresh();
    ASSERT_TRUE(WaitUntil([&] { return loadsOk > before; }));
    Pause(300);
    EXPECT_EQ(actions.lines.size(), 1u);
    EXPECT_EQ(Evaluate(QStringLiteral("document.querySelectorAll('a').length")).toInt(), 4);
}

TEST_F(ChannelBrowserTest, PageAboveTwoMegabytesStillShows) {
    constexpr int kChannels = 25000;
    std::string list = "Big\n";
    for (int i = 1; i <= kChannels; ++i)
        list += "channel number " + std::to_string(i) + " with a rather long name,tvbus://" +
                std::string(40, 'x') + "\n";
    int32_t counter = 0;
    const std::string page = BuildChannelPageText(list, false, counter);
    ASSERT_GT(page.size(), 2u * 1024 * 1024 + 100000);
    ShowPage(page);
    EXPECT_EQ(Evaluate(QStringLiteral("document.querySelectorAll('a').length")).toInt(),
              kChannels + 2);
    Click(QStringLiteral("channel_%1").arg(kChannels));
    ASSERT_TRUE(WaitUntil([&] { return actions.lines.size() == 1; }));
    EXPECT_EQ(actions.lines[0], "play [tvbus://" + std::string(40, 'x') + "] [channel number " +
                                    std::to_string(kChannels) + " with a rather long name]");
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

    const int before = loadsOk;
    browser.Navigate(list);
    const bool loaded = WaitUntil([&] { return loadsOk > before; });
    if (loaded) {
        Click(QStringLiteral("mine"));
        WaitUntil([&] { return actions.lines.size() == 2; });
        Pause(1100);
        Click(QStringLiteral("vod"));
        WaitUntil([&] { return actions.lines.size() == 3; });
    }
    server.stop();
    serving.join();

    ASSERT_TRUE(loaded);
    EXPECT_EQ(actions.lines,
              (std::vector<std::string>{"ismytv 1", "local page", "parsed [vod:abc%20def]"}));
    EXPECT_EQ(recorder.addresses.front(), list);  // the page load itself, no fragment
    EXPECT_EQ(recorder.addresses.back(),
              "http://127.0.0.1:" + std::to_string(port) + "/other.html#vod:abc%20def");
}

}  // namespace
}  // namespace norla
