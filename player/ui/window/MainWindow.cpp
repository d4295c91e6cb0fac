#include "player/ui/window/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "player/platform/qt/QtText.h"
#include "player/ui/window/UiLook.h"

namespace norla {
namespace {

void Place(QWidget* widget, const Box& box) {
    widget->setGeometry(box.x, box.y, box.width, box.height);
}

void Paint(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

}  // namespace

MainWindow::MainWindow() {
    setWindowTitle(QStringLiteral("Norla"));
    setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    setCursor(MainCursor());
    Paint(this, kWindowColour);
    resize(1024, 550);
    setMinimumSize(800, 400);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        setMaximumSize(screen->size());
    }

    const QSize client = size();
    layout_ = ComputeMainWindowLayout(client.width(), client.height());

    player_ = new QWidget(this);  // children are owned by the window
    player_->setObjectName(QStringLiteral("APlayer"));
    Paint(player_, Qt::black);
    // Only the player area needs a window of its own (mpv draws into it). Native siblings would
    // turn every swap of the play and pause buttons into work for the X server on each play.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    player_->setAttribute(Qt::WA_NativeWindow);
    // A click on the video takes the focus there, so typed digits choose channels.
    player_->setFocusPolicy(Qt::ClickFocus);
    Place(player_, layout_.player);

    browser_ = new QWidget(this);
    browser_->setObjectName(QStringLiteral("ChannelBrowser"));
    auto* browserLayout = new QVBoxLayout(browser_);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    Place(browser_, layout_.browser);

    play_ = MakeButton("play");
    pause_ = MakeButton("pause");
    pause_->hide();
    stop_ = MakeButton("stop");
    stop_->setEnabled(false);
    volume_ = MakeButton("volume");
    muted_ = MakeButton("muted");
    muted_->hide();
    status_ = MakeLabel(FromLocal(Gbk("欢迎使用“Norla”,有问题请加群报告！")));
    sources_ = MakeButton("sources");
    sources_->hide();
    fullscreen_ = MakeButton("fullscreen");
    version_ = MakeLabel(FromLocal(Gbk("当前版本：1.9.3")));

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect centred(QPoint(), frameGeometry().size());
        centred.moveCenter(screen->availableGeometry().center());
        move(centred.topLeft());
    }

    seekBar_ = new SeekBar(this);
    hoverTip_ = new HoverTip(this);
    volumePopup_ = new VolumePopup(this);
    LayoutMainWindow();
}

ImageButton* MainWindow::MakeButton(const char* picture) {
    const QString base = QStringLiteral(":/buttons/") + QLatin1String(picture);
    return new ImageButton(base + QStringLiteral("-normal.png"),
                           base + QStringLiteral("-hover.png"), this);
}

QLabel* MainWindow::MakeLabel(const QString& text) {
    auto* label = new QLabel(this);
    // Channel, programme and service texts land here: markup in them is shown, never drawn.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kLabelTextColour);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

void MainWindow::LayoutMainWindow() {
    layout_ = ComputeMainWindowLayout(width(), height());
    if (player_->parentWidget() == this) {
        Place(player_, layout_.player);
    }
    Place(browser_, layout_.browser);
    Place(play_, layout_.play);
    Place(pause_, layout_.play);
    Place(stop_, layout_.stop);
    Place(volume_, layout_.volume);
    Place(status_, layout_.status);
    Place(sources_, layout_.sources);
    Place(fullscreen_, layout_.fullscreen);
    Place(muted_, layout_.volume);
    Place(version_, layout_.version);
    PlacePopups();
}

void MainWindow::SetFullscreenWindow(QWidget* screen) {
    fullscreenActive_ = screen != nullptr;
    fullscreenWindow_ = screen;
    // A popup owned by the hidden main window would stay under the fullscreen window.
    QWidget* owner = screen != nullptr ? screen : this;
    if (seekBar_->parentWidget() == owner)
        return;
    const bool shown = seekBar_->isVisible();
    seekBar_->SetOwner(owner);
    hoverTip_->SetOwner(owner);
    PlacePopups();
    if (shown)
        seekBar_->show();
}

Box MainWindow::FullscreenSeekBar() const {
    const QRect screen = fullscreenWindow_->geometry();
    return ComputeFullscreenSeekBar({screen.x(), screen.y(), screen.width(), screen.height()});
}

int MainWindow::SeekBarTop() const {
    if (fullscreenWindow_ != nullptr)
        return FullscreenSeekBar().y;
    return frameGeometry().top() + layout_.player.y + layout_.player.height;
}

void MainWindow::PlacePopups() {
    if (fullscreenWindow_ != nullptr) {
        Place(seekBar_, FullscreenSeekBar());
    } else {
        if (!isVisible())
            return;
        const QRect outer = frameGeometry();
        const PopupPlaces places = ComputePopupPlaces(outer.left(), outer.top(), layout_);
        Place(seekBar_, places.seekBar);
        Place(volumePopup_, places.volumePopup);
    }
    if (hoverTip_->isVisible()) {
        hoverTip_->hide();
        if (seekBar_->isVisible() && hoverTipHidden_)
            hoverTipHidden_();
    }
    seekBar_->ApplyRoundedCorners();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!fullscreenActive_)
        LayoutMainWindow();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    PlacePopups();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // The window can be dragged by its client area.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        if (closing_)
            closing_();
    }
    seekBar_->close();
    hoverTip_->close();
    volumePopup_->close();
    QWidget::closeEvent(event);
}

}  // namespace norla
