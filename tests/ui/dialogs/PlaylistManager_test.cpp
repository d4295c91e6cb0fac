// The playlist manager driven through what its buttons do, against the demo's Xtream panel.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>

#include <thread>

#include "player/core/SettingsStore.h"
#include "player/core/Text.h"
#include "player/ui/dialogs/PlaylistManager.h"
#include "player/xtream/XtreamLines.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tools/demo-service/XtreamPanel.h"

namespace norla {
namespace {

// The fixture serves the demo Xtream panel from an httplib server on a free loopback port, on its
// own thread, and waits until it runs before writing tv.txt with one group and one channel. The
// window edits tv.txt in the run directory, keeps account passwords in the store, and counts each
// change through the callback.
class PlaylistManagerTest : public testing::Test {
  protected:
    PlaylistManagerTest() {
        panel_.Attach(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        test::WaitUntil([this] { return server_.is_running(); });
        test::WriteFile(run_ / "tv.txt", "直播\n新闻,http://h/a.m3u8\n");
    }
    ~PlaylistManagerTest() override { StopServer(); }
    // This can be called part way through a test and again from the destructor; the joinable check
    // makes the second call skip the join.
    void StopServer() {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Cell(int row, int column) const {
        return window_.Table()->item(row, column)->text().toStdString();
    }
    std::string Password() const {
        // The name is built from the address with its scheme, the user and no further part, as the
        // window saves it.
        return store_.ReadProtectedText(XtreamPasswordName({"http://" + Host(), "demo", {}}));
    }

    demo::XtreamPanel panel_{demo::XtreamPanelOptions{}};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    test::TempDir run_;
    SettingsStore store_{run_ / "settings.reg", run_ / "key"};
    int changes_ = 0;
    PlaylistManagerWindow window_{nullptr, run_.Path(), store_, [this] { ++changes_; }};
};

TEST_F(PlaylistManagerTest, AddAnAddressAnAccountRenameAndRemove) {
    EXPECT_EQ(window_.Table()->rowCount(), 0);
    // Success returns an empty string and failure a reason in GBK; a bare file name such as
    // list.m3u is refused.
    EXPECT_EQ(window_.AddSource(SourceKind::Playlist, Gbk("列表"), "http://h/list.m3u"), "");
    EXPECT_EQ(ToUtf8(window_.AddSource(SourceKind::Playlist, "x", "list.m3u")),
              "不是播放列表的地址或文件路径：list.m3u");

    // A wrong password is refused with its reason and saves nothing.
    EXPECT_EQ(ToUtf8(window_.AddAccount(Gbk("账户"), Host(), "demo", "wrong")),
              "无法登录：用户名或密码错误");
    // Only the playlist added above is in tv.txt; the refused account left no line.
    EXPECT_EQ(test::ReadFile(run_ / "tv.txt"),
              "直播\n新闻,http://h/a.m3u8\n列表,m3u:http://h/list.m3u\n");
    EXPECT_EQ(Password(), "");

    EXPECT_EQ(window_.AddAccount(Gbk("账户"), "http://" + Host(), "demo", "demo123"), "");
    EXPECT_EQ(test::ReadFile(run_ / "tv.txt"),
              "直播\n新闻,http://h/a.m3u8\n列表,m3u:http://h/list.m3u\n账户,xtream:http://demo@" +
                  Host() + "\n");
    EXPECT_EQ(Password(), "demo123");
    // The settings file does not hold the password as readable text.
    EXPECT_EQ(test::ReadFile(store_.File()).find("demo123"), std::string::npos);
    ASSERT_EQ(window_.Table()->rowCount(), 2);
    EXPECT_EQ(Cell(1, 1), "Xtream 账户");
    EXPECT_EQ(Cell(1, 3).substr(0, 6), "有效");

    EXPECT_EQ(window_.Rename(1, Gbk("我的账户")), "");
    // Moving row 1 up puts the account line ahead of the playlist line.
    EXPECT_EQ(window_.Move(1, true), "");
    EXPECT_EQ(test::ReadFile(run_ / "tv.txt"),
              "直播\n新闻,http://h/a.m3u8\n我的账户,xtream:http://demo@" + Host() +
                  "\n列表,m3u:http://h/list.m3u\n");
    EXPECT_EQ(Cell(0, 0), "我的账户");

    EXPECT_EQ(window_.Remove(0), "");
    EXPECT_EQ(test::ReadFile(run_ / "tv.txt"),
              "直播\n新闻,http://h/a.m3u8\n列表,m3u:http://h/list.m3u\n");
    // Removing the account also deletes its stored password.
    EXPECT_EQ(Password(), "");
    EXPECT_EQ(window_.Table()->rowCount(), 1);
    // There are five successful edits (playlist, account, rename, move, remove); the refused ones
    // do not call back.
    EXPECT_EQ(changes_, 5);
}

TEST_F(PlaylistManagerTest, EachSourceShowsItsChannelsOrWhyItsLastRefreshFailed) {
    enum { kChannels = 4, kRefreshed = 5 };
    test::WriteFile(run_ / "own.m3u", "#EXTM3U\n#EXTINF:-1,A\nhttp://h/a\n");
    EXPECT_EQ(window_.AddSource(SourceKind::Playlist, Gbk("本地"), (run_ / "own.m3u").string()),
              "");
    // Port 1 on loopback is expected to have no listener, so this playlist cannot be downloaded.
    EXPECT_EQ(window_.AddSource(SourceKind::Playlist, Gbk("远程"), "http://127.0.0.1:1/list.m3u"),
              "");
    EXPECT_EQ(window_.AddAccount(Gbk("账户"), Host(), "demo", "demo123"), "");
    const std::string guide = "http://" + Host() + "/xmltv.php?username=demo&password=demo123";
    EXPECT_EQ(window_.AddSource(SourceKind::Guide, Gbk("指南"), guide), "");
    // Counted on a worker once the list has changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(2, kChannels) == "3"; }, 10000));
    EXPECT_EQ(Cell(0, kChannels), "1");
    EXPECT_EQ(Cell(0, kRefreshed), "");  // a file of the user's is never fetched
    EXPECT_EQ(Cell(1, kChannels), "");   // not fetched yet
    EXPECT_NE(Cell(2, kRefreshed), "");

    EXPECT_EQ(ToUtf8(window_.Refresh(1)), "无法下载播放列表。");
    EXPECT_EQ(Cell(1, kChannels), "无法下载播放列表。");
    // A guide has no channels to count; its copy's time shows once it is fetched.
    EXPECT_EQ(Cell(3, kRefreshed), "");
    EXPECT_EQ(window_.Refresh(3), "");
    EXPECT_NE(Cell(3, kRefreshed), "");
    EXPECT_EQ(Cell(3, kChannels), "");
    // With the server stopped, the account fails to log in, and the guide's failed fetch keeps the
    // refresh time of the copy fetched earlier.
    StopServer();
    EXPECT_EQ(ToUtf8(window_.Refresh(2)), "无法登录：服务器没有回答");
    EXPECT_EQ(Cell(2, kChannels), "无法登录：服务器没有回答");
    EXPECT_EQ(ToUtf8(window_.Refresh(3)), "无法下载节目指南。");
    EXPECT_EQ(Cell(3, kChannels), "无法下载节目指南。");
    EXPECT_NE(Cell(3, kRefreshed), "");  // the copy kept from before stays
    EXPECT_EQ(Cell(0, kChannels), "1");
}

}  // namespace
}  // namespace norla
