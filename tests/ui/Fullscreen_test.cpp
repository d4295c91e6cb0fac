// Fullscreen moves the player area, with the engine's window inside it, and back; the shortcuts
// act wherever the focus is without eating typed text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "player/core/Text.h"
#include "player/platform/qt/MpvEngine.h"
#include "player/ui/Fullscreen.h"
#include "player/ui/InputShortcuts.h"
#include "player/ui/MainWindow.h"
#include "player/ui/Menus.h"

namespace norla {
namespace {

// Every callback does nothing, so the engine can be created with no reaction to its events.
class QuietListener : public MediaEngineListener {
  public:
    void WindowMessage(int32_t, int32_t, int32_t) override {}
    void StateChanged(int32_t, int32_t) override {}
    void OpenSucceeded() override {}
    void BufferProgress(int32_t) override {}
    void VideoSizeChanged() override {}
    void CodecRequest(std::string_view) override {}
};

// The native windows directly inside `window`, as the X server lists them.
int NativeChildren(WId window) {
    QProcess tree;
    tree.start("xwininfo", {"-children", "-id", QString::number(window)});
    tree.waitForFinished(10000);
    const QString text = QString::fromUtf8(tree.readAllStandardOutput());
    // xwininfo's count line reads like "   3 children:" or "   no children.". The text before the
    // first " child" is cut, its last line trimmed and read as a count: "3" gives 3 and "no" gives
    // 0. Output without " child", such as that of a failed run, gives -1.
    const qsizetype at = text.indexOf(QStringLiteral(" child"));
    if (at < 0)
        return -1;
    const QString before = text.left(at).split(QLatin1Char('\n')).last().trimmed();
    return before == QStringLiteral("no") ? 0 : before.toInt();
}

// The engine is created inside the player area's native window. The test checks that this same
// native window moves into the fullscreen window and back, with the engine's child windows still
// inside it.
TEST(FullscreenTest, PlayerAreaAndEngineWindowMoveToTheFullscreenWindowAndBack) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* player = window.PlayerArea();
    const WId area = player->winId();
    QuietListener listener;
    // vo x11 makes mpv draw in an X child window that xwininfo can count, and ao null needs no
    // sound device.
    MpvEngine mpv({{"vo", "x11"}, {"ao", "null"}});
    PlayerEngine engine(&mpv);
    ASSERT_TRUE(engine.CreateInPlayerArea(area, player->width(), player->height(), &listener, ""));
    // The wait lets the engine's window exist before the first count.
    QTest::qWait(200);
    const int engineWindows = NativeChildren(area);
    ASSERT_GE(engineWindows, 1);

    Menus menus;
    menus.BuildMenus();
    Fullscreen fullscreen(window, engine, menus);
    fullscreen.EnterFullscreen();
    ASSERT_TRUE(fullscreen.Active());
    QWidget* screen = fullscreen.Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen));
    QTest::qWait(200);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(player->parentWidget(), screen);
    // An unchanged winId means the native window was reparented and not recreated; a new id would
    // leave the engine's window behind.
    EXPECT_EQ(player->winId(), area);
    EXPECT_GE(NativeChildren(area), engineWindows);
    EXPECT_EQ(player->size(), screen->size());
    // While fullscreen, the open-file and open-URL commands are disabled and the fullscreen
    // command shows its label for leaving.
    EXPECT_FALSE(menus.IsEnabled(command::kOpenFile));
    EXPECT_FALSE(menus.IsEnabled(command::kOpenUrl));
    EXPECT_EQ(ToUtf8(menus.Text(command::kFullscreen)), "退出全屏(&Q)");

    // A second EnterFullscreen keeps the existing fullscreen window and does not make another.
    fullscreen.EnterFullscreen();  // already there
    EXPECT_EQ(fullscreen.Window(), screen);

    fullscreen.ToggleFullscreen();
    QTest::qWait(200);
    EXPECT_FALSE(fullscreen.Active());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(player->parentWidget(), &window);
    EXPECT_EQ(player->winId(), area);
    EXPECT_GE(NativeChildren(area), engineWindows);
    // Back in the main window, the player area sits at the origin and leaves 260 pixels on the
    // right and 50 below. A 1024 by 768 window, for example, gives a 764 by 718 area.
    EXPECT_EQ(player->geometry(), QRect(0, 0, window.width() - 260, window.height() - 50));
    EXPECT_TRUE(menus.IsEnabled(command::kOpenFile));
    EXPECT_EQ(ToUtf8(menus.Text(command::kFullscreen)), "全屏(&Q)");
    // The engine is destroyed before the window and player area go out of scope.
    engine.Destroy();
}

TEST(InputShortcutsTest, KeysActWhereverTheFocusIsAndStillType) {
    std::vector<std::string> calls;
    bool fullscreen = false;
    ShortcutActions actions;
    actions.pasteAddress = [&] { calls.push_back("paste"); };
    actions.enterFullscreen = [&] { calls.push_back("fullscreen"); };
    actions.openUrlWindow = [&] { calls.push_back("openUrl"); };
    actions.togglePlayPause = [&] { calls.push_back("playPause"); };
    // fullscreenActive is read at each Escape, so flipping the local flag between the two presses
    // changes what Escape does.
    actions.fullscreenActive = [&] { return fullscreen; };
    actions.leaveFullscreen = [&] { calls.push_back("leave"); };
    InputShortcuts shortcuts(std::move(actions));
    // The shortcuts are installed before any window exists, and the keys below go to a line edit
    // that knows nothing of them.
    shortcuts.Install();

    QWidget window;
    auto* field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QWindow* native = window.windowHandle();

    QTest::keyClick(native, Qt::Key_U, Qt::ControlModifier);
    QTest::keyClick(native, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(native, 'a');
    QTest::keyClick(native, ' ');
    // With fullscreen false this Escape calls nothing; only the second Escape adds "leave".
    QTest::keyClick(native, Qt::Key_Escape);
    fullscreen = true;
    QTest::keyClick(native, Qt::Key_Escape);
    EXPECT_EQ(calls, (std::vector<std::string>{"openUrl", "fullscreen", "playPause", "leave"}));
    // Space both toggles play/pause and reaches the field, and plain 'a' only types, so the field
    // ends as "a ".
    EXPECT_EQ(field->text(), QStringLiteral("a "));
}

// Only a right-button release inside the page, including inside its child widget, shows the page
// menu. Left releases and releases on another window do not.
TEST(InputShortcutsTest, RightReleaseOnThePageShowsThePageMenuUnlessAnAccountWindowIsOpen) {
    QWidget page;
    auto* inside = new QWidget(&page);
    inside->resize(50, 50);
    QWidget elsewhere;
    bool accountOpen = false;
    int shown = 0;
    ShortcutActions actions;
    actions.channelPage = [&]() -> QWidget* { return &page; };
    actions.accountWindowOpen = [&] { return accountOpen; };
    actions.showPageMenu = [&](QPoint) { ++shown; };
    InputShortcuts shortcuts(std::move(actions));
    shortcuts.Install();
    page.show();
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    QTest::mouseRelease(inside, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(shown, 1);
    // NoContextMenu keeps the page's own context menu from appearing next to the page menu.
    EXPECT_EQ(page.contextMenuPolicy(), Qt::NoContextMenu);
    QTest::mouseRelease(inside, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&elsewhere, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(shown, 1);
    // With an account window open the browser's own menu comes back.
    accountOpen = true;
    // With an account window open, a whole right click shows no page menu, and the page's policy
    // returns to DefaultContextMenu.
    QTest::mousePress(inside, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(inside, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(page.contextMenuPolicy(), Qt::DefaultContextMenu);
}

// The browser asks for its own menu outside the event queue: only the real browser shows that
// the page menu takes its place.
TEST(InputShortcutsTest, RightClickOnARealPageShowsOnlyThePageMenu) {
    QWebEngineView page;
    int shown = 0;
    ShortcutActions actions;
    actions.channelPage = [&]() -> QWidget* { return &page; };
    actions.showPageMenu = [&](QPoint) { ++shown; };
    InputShortcuts shortcuts(std::move(actions));
    shortcuts.Install();
    bool loaded = false;
    QObject::connect(&page, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    page.setHtml(QStringLiteral("<p>channels</p>"), QUrl(QStringLiteral("http://127.0.0.1/")));
    page.resize(300, 200);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));
    // The extra wait after loading gives the page time to take input.
    QTest::qWait(300);

    // The press and release go to the view's native window, where the browser gets them itself.
    QTest::mousePress(page.windowHandle(), Qt::RightButton, {}, QPoint(40, 40));
    QTest::mouseRelease(page.windowHandle(), Qt::RightButton, {}, QPoint(40, 40));
    QTest::qWait(1000);  // time for the browser to ask for a menu of its own
    EXPECT_EQ(shown, 1);
    // showPageMenu opens no menu, so any visible QMenu would be the browser's own. Together with
    // the count of 1, this shows the page menu replaced the browser's menu and did not join it.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && qobject_cast<QMenu*>(window) != nullptr);
}

}  // namespace
}  // namespace norla
