// Channel, programme and service texts reach the window's labels as they came: markup in a
// channel's name is shown as its characters, never drawn as a picture or bold text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"
#include "player/ui/window/MainWindow.h"
#include "player/ui/window/MainWindowView.h"

namespace norla {
namespace {

class PlainTextLabelsTest : public testing::TestWithParam<const char*> {};

TEST_P(PlainTextLabelsTest, StatusLineShowsTheCharactersOfAChannelName) {
    MainWindow window;
    window.show();
    MainWindowView view(window);
    const std::string status = Gbk(std::string("正在播放中 > ") + GetParam());
    view.SetStatusText(status);
    QApplication::processEvents();

    QLabel* shown = window.StatusLabel();
    EXPECT_EQ(ToLocal(shown->text()), status);
    // Drawn as text, the label is as wide as the characters, markup included.
    const QString characters = FromLocal(status);
    EXPECT_GE(shown->sizeHint().width(), shown->fontMetrics().horizontalAdvance(characters));
    QLabel plain;
    plain.setFont(shown->font());
    plain.setTextFormat(Qt::PlainText);
    plain.setText(characters);
    EXPECT_EQ(shown->sizeHint(), plain.sizeHint());
    window.close();
}

INSTANTIATE_TEST_SUITE_P(Markup, PlainTextLabelsTest,
                         testing::Values("<img src=/usr/share/pixmaps/debian-logo.png width=300>",
                                         "<b>x</b>", "<font color=red>新闻</font>",
                                         "<a href='http://127.0.0.1/'>link</a>"));

TEST(PlainTextLabelsTest, EveryLabelOfTheWindowAndItsPopupsIsPlainText) {
    MainWindow window;
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    ASSERT_GE(labels.size(), 3);  // the status line, the version, the seek bar's clock at least
    for (const QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

}  // namespace
}  // namespace norla
