// The open-URL window driven as the viewer drives it.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QTest>

#include <filesystem>

#include "player/core/Text.h"
#include "player/ui/dialogs/OpenUrlDialog.h"
#include "player/ui/window/ImageButton.h"
#include "tests/support/TempDir.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;

class OpenUrlDialogTest : public testing::Test {
  protected:
    // The dialog is given the history file, the play record, a scheduler and a player. The
    // scheduler keeps the routine in pending instead of running it, so a test decides when the
    // play timer fires.
    OpenUrlDialogTest()
        : dialog(
              nullptr, file, record,
              [this](std::function<void()> routine) { pending = std::move(routine); },
              [this](const std::string& address) { played.push_back(address); }) {}

    // Tests in other processes share the display's clipboard: a taking that the server refused
    // (an older time stamp than another owner's) is tried again.
    static void SetClipboard(const QString& text) {
        // The clipboard is set again on each poll until reading it back gives the same text.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QGuiApplication::clipboard()->setText(text);
            return QGuiApplication::clipboard()->text() == text;
        }));
    }

    // The play timer's tick.
    void Tick() {
        ASSERT_TRUE(pending);
        auto routine = std::move(pending);
        // The routine is taken out before it runs, so a routine that schedules another one leaves
        // that new one pending instead of being lost.
        pending = nullptr;
        routine();
    }

    QStringList Items() const {
        QStringList items;
        for (int i = 0; i < dialog.Window()->List()->count(); ++i)
            items << dialog.Window()->List()->itemText(i);
        return items;
    }

    test::TempDir dir;
    fs::path file = dir / "urllist.ini";
    PlayRecord record;
    std::function<void()> pending;
    std::vector<std::string> played;
    // Declared last, so the file, record, pending and played members it refers to are constructed
    // before it and outlive it.
    OpenUrlDialog dialog;
};

TEST_F(OpenUrlDialogTest, ConfirmedAddressIsStoredFirstAndPlayedByTheTimer) {
    test::WriteFile(file, "http://b/x.m3u8\r\nrtmp://a/live");
    // Surrounding spaces are there to show that the address taken from the clipboard is trimmed.
    SetClipboard(QStringLiteral("  tvbus://new  "));
    dialog.OpenUrlWindow();
    dialog.OpenUrlWindow();  // one window at a time
    ASSERT_NE(dialog.Window(), nullptr);
    EXPECT_EQ(dialog.Window()->List()->currentText(), QStringLiteral("tvbus://new"));
    // The history lines come in file order, and the clear entry is always last.
    EXPECT_EQ(Items(), (QStringList{u"http://b/x.m3u8"_s, u"rtmp://a/live"_s,
                                    QString::fromUtf8("清空历史记录...")}));
    // The picture buttons keep their own size, not the 25 x 25 of the main window's buttons.
    EXPECT_EQ(dialog.Window()->OkButton()->geometry(), QRect(120, 85, 64, 27));
    EXPECT_EQ(dialog.Window()->CancelButton()->geometry(), QRect(256, 85, 64, 27));

    QTest::mouseClick(dialog.Window()->OkButton(), Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(dialog.Window(), nullptr);
    // Confirming stores the address first, ahead of the older lines, keeps their CRLF separators,
    // and closes the window, but nothing plays until the timer ticks.
    EXPECT_EQ(test::ReadFile(file), "tvbus://new\r\nhttp://b/x.m3u8\r\nrtmp://a/live");
    EXPECT_TRUE(played.empty());
    Tick();
    EXPECT_EQ(played, std::vector<std::string>{"tvbus://new"});
    EXPECT_EQ(record.title, "tvbus://new");
}

TEST_F(OpenUrlDialogTest, LocalPathClosesWithoutPlayingAndCancelOrEscKeepTheHistory) {
    // Clipboard text that is not an address leaves the field empty.
    SetClipboard(QStringLiteral("no address here"));
    dialog.OpenUrlWindow();
    EXPECT_EQ(dialog.Window()->List()->currentText(), QString());
    // A local path closes the window without scheduling play and without creating the history
    // file.
    dialog.Window()->List()->setEditText(QStringLiteral("/home/me/clip.mp4"));
    QTest::mouseClick(dialog.Window()->OkButton(), Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(dialog.Window(), nullptr);
    EXPECT_FALSE(pending);
    EXPECT_FALSE(fs::exists(file));

    // Cancel, and Esc typed in the field, close it with nothing stored or played.
    for (const bool escape : {false, true}) {
        dialog.OpenUrlWindow();
        dialog.Window()->List()->setEditText(QStringLiteral("http://x/y"));
        if (escape)
            QTest::keyClick(dialog.Window()->List(), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.Window()->CancelButton(), Qt::LeftButton);
        QTest::qWait(10);
        EXPECT_EQ(dialog.Window(), nullptr) << escape;
        EXPECT_FALSE(pending);
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(OpenUrlDialogTest, AWebAddressIsOfferedAsAPlaylist) {
    std::vector<std::string> offered;
    bool taken = false;
    // The callback's return value says whether the address was taken as a playlist.
    dialog.SetAddPlaylist([&](const std::string& address) {
        offered.push_back(address);
        return taken;
    });
    SetClipboard(QStringLiteral("no address here"));
    dialog.OpenUrlWindow();
    ImageButton* add = dialog.Window()->AddPlaylistButton();
    dialog.Window()->List()->setEditText(QStringLiteral("tvbus://x"));
    EXPECT_TRUE(add->isHidden());
    // Only a web address shows the button, case-insensitively, and it is offered with the
    // surrounding spaces trimmed.
    dialog.Window()->List()->setEditText(QStringLiteral(" HTTP://h/list.m3u "));
    EXPECT_FALSE(add->isHidden());
    // Not taken: the window stays for another try; taken: it closes, nothing played or stored.
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_NE(dialog.Window(), nullptr);
    taken = true;
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(dialog.Window(), nullptr);
    EXPECT_EQ(offered, (std::vector<std::string>{"HTTP://h/list.m3u", "HTTP://h/list.m3u"}));
    EXPECT_FALSE(pending);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(OpenUrlDialogTest, ChoosingTheClearEntryDeletesTheHistory) {
    test::WriteFile(file, "http://a/1\r\nhttp://b/2");
    dialog.OpenUrlWindow();
    QComboBox* list = dialog.Window()->List();
    // Picking a history line leaves the file alone; only activating index 2, the clear entry,
    // deletes it.
    dialog.Window()->OnHistorySelect(1);
    EXPECT_TRUE(fs::exists(file));
    Q_EMIT list->activated(2);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Items(), QStringList{QString::fromUtf8("清空历史记录...")});
    EXPECT_EQ(list->currentText(), QString());
}

TEST_F(OpenUrlDialogTest, UnwritableHistoryPlaysNothing) {
    // With a folder in the file's place, storing the history fails and the address is not
    // scheduled to play.
    fs::create_directory(file);  // a folder where the file should be
    dialog.OpenUrlWindow();
    dialog.Window()->List()->setEditText(QStringLiteral("http://a/1"));
    QTest::mouseClick(dialog.Window()->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(pending);
}

}  // namespace
}  // namespace norla
