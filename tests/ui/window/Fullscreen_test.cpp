// Full screen covers the screen with the picture and back, the media playing on; the shortcuts
// act wherever the focus is without eating typed text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "player/core/Text.h"
#include "player/platform/qt/MpvEngine.h"
#include "player/platform/qt/MpvVideo.h"
#include "player/ui/window/Fullscreen.h"
#include "player/ui/window/InputShortcuts.h"
#include "player/ui/window/MainWindow.h"
#include "player/ui/window/Menus.h"
#include "tests/support/BrightPixels.h"
#include "tests/support/EngineHarness.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

TEST(FullscreenTest, TheWindowCoversTheScreenWithThePictureWhichPlaysOnUntouched) {
    // The clip is generated into a temporary folder, so no stored media is needed; the ASSERT ends
    // the test at once if ffmpeg is missing or fails.
    test::TempDir media;
    ASSERT_TRUE(test::Ffmpeg(test::TestSignal(20), media / "clip.mp4"));
    MainWindow window;
    // As the player does: the picture widget exists before the window first shows.
    MpvVideo* video = MakeMpvVideo(window.PlayerArea());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* player = window.PlayerArea();
    test::RecordingListener listener;
    // mpv's null audio output lets the test play without a sound device.
    MpvEngine mpv(MpvEngine::Options{{"ao", "null"}});
    mpv.SetVideo(video);
    PlayerEngine engine(&mpv);
    // The engine is sized to the player area, and the recording listener logs every state change;
    // later checks use that log to prove the media was never reopened.
    ASSERT_TRUE(engine.CreateInPlayerArea(0, player->width(), player->height(), &listener, ""));
    engine.Open((media / "clip.mp4").string());
    // Waits for state 5, then lets half a second play, so that `before` is a position taken
    // mid-playback.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.GetState() == 5; }, 10000));
    QTest::qWait(500);
    const int32_t before = engine.GetPosition();
    // From here on any entry in the log means the engine changed state during the full-screen
    // switches.
    listener.states.clear();

    // Fullscreen changes menu items (disables the open commands and renames the full-screen item),
    // so it needs built menus.
    Menus menus;
    menus.BuildMenus();
    Fullscreen fullscreen(window, engine, menus);
    fullscreen.EnterFullscreen();
    ASSERT_TRUE(fullscreen.Active());
    EXPECT_EQ(fullscreen.Window(), &window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isFullScreen(); }, 3000));
    // The full-screen flag and the final size can arrive separately from the window system, so
    // each one is waited for on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == window.screen()->size(); }, 3000));
    // The picture widget never moved: same parent, same GL context, same media.
    EXPECT_EQ(mpv.VideoWidget()->parentWidget(), player);
    EXPECT_EQ(player->parentWidget(), &window);
    // Both the player area and the picture widget inside it must grow to the whole window; the
    // browser column is hidden.
    EXPECT_EQ(player->size(), window.size());
    EXPECT_EQ(mpv.VideoWidget()->size(), window.size());
    EXPECT_FALSE(window.BrowserArea()->isVisible());
    EXPECT_FALSE(menus.IsEnabled(command::kOpenFile));
    EXPECT_FALSE(menus.IsEnabled(command::kOpenUrl));
    // The full-screen item's text switches to its leave-full-screen wording while full screen is
    // active.
    EXPECT_EQ(ToUtf8(menus.Text(command::kFullscreen)), "退出全屏(&Q)");
    QTest::qWait(700);
    // Playback has kept moving during the switch: the position has gone well past the value taken
    // before entering.
    EXPECT_GT(engine.GetPosition(), before + 500);
    EXPECT_TRUE(listener.states.empty()) << "the media was opened again";
    // Over a thousand bright pixels in a grab of the picture widget show that frames are still
    // drawn after the resize, not a black area.
    EXPECT_GT(test::BrightPixels(mpv.VideoWidget()->grab().toImage()), 1000);

    // Entering again while already active must not toggle back out.
    fullscreen.EnterFullscreen();  // already there
    EXPECT_TRUE(fullscreen.Active());

    // The bottom-edge seek bar shows over the picture and takes a real click there.
    SeekBar* seek = window.Seek();
    // The bar belongs to the window, not to the player area, so it is placed in window coordinates
    // on top of the picture.
    EXPECT_EQ(seek->parentWidget(), &window);
    int pressedAt = -1;
    QObject::connect(seek, &SeekBar::leftPressed, [&](int x) { pressedAt = x; });
    // PlacePopups computes the overlay geometry for the current full-screen size before the bar is
    // shown.
    window.PlacePopups();
    seek->show();
    // QRect::bottom() is inclusive, so height() - 1 means the bar touches the screen's lower edge.
    EXPECT_EQ(seek->geometry().bottom(), window.height() - 1);
    EXPECT_EQ(window.SeekBarTop(), window.mapToGlobal(seek->geometry().topLeft()).y());
    const QPoint target = seek->mapToGlobal(seek->rect().center());
    // xdotool moves the real pointer and clicks through the window system, so the click reaches
    // the bar the way a user's would, not as a synthetic QTest event; this needs xdotool and an X
    // display.
    ASSERT_EQ(QProcess::execute(u"xdotool"_s, {u"mousemove"_s, QString::number(target.x()),
                                               QString::number(target.y()), u"click"_s, u"1"_s}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressedAt >= 0; }, 5000));
    // The press is reported in bar coordinates; clicking the centre must give about half the
    // width, with 2 pixels allowed for rounding.
    EXPECT_NEAR(pressedAt, seek->width() / 2, 2);
    seek->hide();

    // Toggling while active leaves full screen.
    fullscreen.ToggleFullscreen();
    EXPECT_FALSE(fullscreen.Active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isFullScreen(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.BrowserArea()->isVisible(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Back in the window the layout returns: the browser column is 260 wide and the
            // control bar 50 high, as in ComputeMainWindowLayout.
            return player->geometry() == QRect(0, 0, window.width() - 260, window.height() - 50);
        },
        3000));
    EXPECT_TRUE(menus.IsEnabled(command::kOpenFile));
    EXPECT_EQ(ToUtf8(menus.Text(command::kFullscreen)), "全屏(&Q)");
    // Still in state 5 with an empty log: leaving full screen also kept the same media playing.
    EXPECT_EQ(engine.GetState(), 5);
    EXPECT_TRUE(listener.states.empty()) << "the media was opened again";
    // The engine is destroyed explicitly while the window and its picture widget are still alive.
    engine.Destroy();
}

// The shortcuts act wherever the focus is, but Space and Ctrl+V typed into a field only type.
TEST(InputShortcutsTest, KeysActWhereverTheFocusIsAndOnlyTypeInAField) {
    std::vector<std::string> calls;
    bool fullscreen = false;
    // Each action only logs its name. fullscreenActive reads a flag the loop flips between the two
    // Escape presses, so one sequence tests Escape both outside and inside full screen.
    ShortcutActions actions;
    actions.pasteAddress = [&] { calls.push_back("paste"); };
    actions.enterFullscreen = [&] { calls.push_back("fullscreen"); };
    actions.openUrlWindow = [&] { calls.push_back("openUrl"); };
    actions.togglePlayPause = [&] { calls.push_back("playPause"); };
    actions.fullscreenActive = [&] { return fullscreen; };
    actions.leaveFullscreen = [&] { calls.push_back("leave"); };
    // The shortcuts reach this plain window even though none of its widgets knows of them, which
    // is what "wherever the focus is" means here.
    InputShortcuts shortcuts(std::move(actions));
    shortcuts.Install();

    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* button = new QPushButton(QStringLiteral("button"), &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWindow* native = window.windowHandle();

    struct Case {
        QWidget* focus;
        std::vector<std::string> calls;
    };
    // In the field, the letter and Space type and Ctrl+V pastes into the field, so only Ctrl+U,
    // Ctrl+Return and the second Escape act. On the button, Space toggles playback and Ctrl+V
    // pastes an address. The letter never acts, and Escape acts only when full screen is active.
    const Case cases[] = {
        {field, {"openUrl", "fullscreen", "leave"}},
        {button, {"openUrl", "fullscreen", "playPause", "paste", "leave"}},
    };
    for (const Case& c : cases) {
        c.focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.focus->hasFocus(); }));
        calls.clear();
        fullscreen = false;
        // Keys go to the native window, so Qt delivers them to the focused widget as it would real
        // key input.
        QTest::keyClick(native, Qt::Key_U, Qt::ControlModifier);
        QTest::keyClick(native, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(native, 'a');
        QTest::keyClick(native, ' ');
        QTest::keyClick(native, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(native, Qt::Key_Escape);
        fullscreen = true;
        QTest::keyClick(native, Qt::Key_Escape);
        EXPECT_EQ(calls, c.calls) << c.focus->metaObject()->className();
    }
    // "a " at the start shows the letter and the space really typed into the field; whatever
    // Ctrl+V pasted may follow.
    EXPECT_TRUE(field->text().startsWith(QStringLiteral("a "))) << field->text().toStdString();
}

// The sign-in page's inputs are fields of a page in the browser; a password input is one too.
TEST(InputShortcutsTest, SpaceAndCtrlVInAPageInputOnlyType) {
    int paste = 0;
    int playPause = 0;
    ShortcutActions actions;
    // Only these two handlers are set: they are the actions that Space and Ctrl+V would take, so
    // any call at all means a key escaped the input.
    actions.pasteAddress = [&] { ++paste; };
    actions.togglePlayPause = [&] { ++playPause; };
    InputShortcuts shortcuts(std::move(actions));
    shortcuts.Install();
    QWebEngineView page;
    bool loaded = false;
    QObject::connect(&page, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    page.setHtml(QStringLiteral("<input id='phone'><input id='password' type='password'><p>x</p>"),
                 QUrl(QStringLiteral("http://127.0.0.1/")));
    page.resize(300, 200);
    page.show();
    // A long wait, because the first load has to start the browser engine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.setFocus();
    QWindow* native = page.windowHandle();
    // Runs a script and spins the event loop until its result comes back. EXPECT is used rather
    // than ASSERT because gtest's ASSERT cannot be used inside a lambda that returns a value.
    const auto script = [&](const QString& code) {
        QVariant result;
        bool done = false;
        page.page()->runJavaScript(code, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000)) << code.toStdString();
        return result;
    };

    for (const QString& id : {QStringLiteral("phone"), QStringLiteral("password")}) {
        script(QStringLiteral("document.getElementById('%1').focus()").arg(id));
        // Focus reaches the page's input only some time after the script, so TypingIntoText is
        // polled until it notices the focused input.
        ASSERT_TRUE(QTest::qWaitFor([] { return InputShortcuts::TypingIntoText(); }, 10000))
            << id.toStdString();
        QTest::keyClick(native, ' ');
        QTest::keyClick(native, Qt::Key_V, Qt::ControlModifier);
        const QString value = QStringLiteral("document.getElementById('%1').value").arg(id);
        // The value beginning with a space shows Space was typed into the input rather than taken
        // by the player.
        EXPECT_TRUE(QTest::qWaitFor([&] { return script(value).toString().startsWith(u' '); }))
            << id.toStdString();
        EXPECT_EQ(paste + playPause, 0) << id.toStdString();
    }
    // Off the inputs, on the page itself, Space is the player's again.
    script(QStringLiteral("document.activeElement.blur()"));
    // Once the input loses focus, TypingIntoText must turn false again before Space counts as a
    // player key.
    ASSERT_TRUE(QTest::qWaitFor([] { return !InputShortcuts::TypingIntoText(); }, 10000));
    QTest::keyClick(native, ' ');
    EXPECT_EQ(playPause, 1);
}

// A right-button release inside the channel page, including on a child widget, opens the page
// menu. A left release or a release in another window does not, and while an account window is
// open nothing is shown and the default context menu is given back.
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
    // The page's own context menu is switched off, so only the page menu appears.
    EXPECT_EQ(page.contextMenuPolicy(), Qt::NoContextMenu);
    QTest::mouseRelease(inside, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&elsewhere, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(shown, 1);
    // With an account window open the browser's own menu comes back.
    accountOpen = true;
    // A full press-and-release is sent, so the default menu path gets the whole click it expects.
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
    QTest::qWait(300);

    // The click goes to the browser's native window, as a real click would, so the browser's own
    // context-menu request is triggered.
    QTest::mousePress(page.windowHandle(), Qt::RightButton, {}, QPoint(40, 40));
    QTest::mouseRelease(page.windowHandle(), Qt::RightButton, {}, QPoint(40, 40));
    QTest::qWait(1000);  // time for the browser to ask for a menu of its own
    EXPECT_EQ(shown, 1);
    // No QMenu is visible as a top-level window, so the browser's own menu did not open beside the
    // page menu.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && qobject_cast<QMenu*>(window) != nullptr);
}

}  // namespace
}  // namespace norla
