// The "影视" window against the demo's Xtream panel: films and series with their covers and
// details fetched on workers, what plays goes to the player as item addresses, and a window
// opened with the server down shows the kept lists at once.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <utility>
#include <vector>

#include "player/core/SettingsStore.h"
#include "player/core/Text.h"
#include "player/ui/dialogs/FilmsWindow.h"
#include "player/xtream/XtreamLines.h"
#include "tests/support/PanelServer.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

constexpr int kWaitMs = 20000;

using Panel = test::PanelServer;

using Played = std::vector<std::pair<std::string, std::string>>;

class FilmsWindowTest : public testing::Test {
  protected:
    FilmsWindowTest() {
        test::WriteFile(run_ / "tv.txt", "影视\n演示,xtream:http://demo@" + panel_->Host() + "\n");
        store_.WriteProtectedText(XtreamPasswordName({"http://" + panel_->Host(), "demo", {}}),
                                  "demo123");
    }
    std::unique_ptr<FilmsWindow> MakeWindow() {
        return std::make_unique<FilmsWindow>(
            nullptr, run_.Path(), store_,
            [this](const std::string& address, const std::string& title) {
                played_.emplace_back(address, title);
            });
    }
    static std::string Row(const QListWidget* list, int row) {
        return list->item(row)->text().toStdString();
    }

    std::unique_ptr<Panel> panel_ = std::make_unique<Panel>();
    test::TempDir run_;
    SettingsStore store_{run_ / "settings.reg", run_ / "key"};
    Played played_;
};

TEST_F(FilmsWindowTest, FilmsAndSeriesPlayAsItemsAndTheKeptListsShowWithTheServerDown) {
    auto window = MakeWindow();
    window->Open();
    EXPECT_EQ(window->Accounts()->currentText().toStdString(), "演示");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Items()->count() == 2; }, kWaitMs))
        << window->Status()->text().toStdString();
    EXPECT_EQ(window->Categories()->item(0)->text().toStdString(), "演示电影");
    EXPECT_EQ(Row(window->Items(), 0), "演示影片一\n2024 · ★7.5");
    EXPECT_EQ(Row(window->Items(), 1), "演示影片二\n★8.1");
    // The first film's cover comes from the server, scaled to the cover's height.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->Items()->item(0)->icon().pixmap(120, 170).width() == 113; }, kWaitMs));
    EXPECT_EQ(window->Items()->item(1)->icon().pixmap(120, 170).width(), 120);  // none given
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->Details()->text().contains(QStringLiteral("0:00:30")); }, kWaitMs));

    window->PlayFilm(1);
    EXPECT_EQ(played_, (Played{{Gbk("xtream:演示/movie/1002.mp4"), Gbk("演示影片二")}}));

    window->ShowKind(FilmsWindow::Series);
    ASSERT_EQ(window->Items()->count(), 1);
    EXPECT_EQ(Row(window->Items(), 0), "演示剧集\n2023 · ★8");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Seasons()->count() == 2; }, kWaitMs));
    EXPECT_EQ(window->Seasons()->itemText(0).toStdString(), "第一季");
    ASSERT_EQ(window->Episodes()->count(), 2);
    EXPECT_EQ(Row(window->Episodes(), 1), "第2集 第二集  (0:00:30)");
    window->Seasons()->setCurrentIndex(1);
    ASSERT_EQ(window->Episodes()->count(), 1);
    window->PlayEpisode(0);
    ASSERT_EQ(played_.size(), 2u);
    EXPECT_EQ(played_[1], std::make_pair(Gbk("xtream:演示/series/4003.mp4"),
                                         Gbk("演示剧集 第2季 第1集 新的开始")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Busy(); }, kWaitMs));
    window.reset();

    // The server is gone: a new window shows the kept lists and details before any fetch ends.
    panel_.reset();
    window = MakeWindow();
    window->Open();
    ASSERT_EQ(window->Items()->count(), 2);
    EXPECT_TRUE(window->Details()->text().contains(QStringLiteral("0:00:30")));
    window->ShowKind(FilmsWindow::Series);
    EXPECT_EQ(window->Episodes()->count(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Busy(); }, kWaitMs));
    EXPECT_EQ(window->Status()->text().toStdString(), "无法登录：服务器没有回答");
    EXPECT_EQ(window->Items()->count(), 1);
}

}  // namespace
}  // namespace norla
