/*
 * Builds the main window's children at absolute positions taken from ComputeMainWindowLayout, and
 * places them again on every resize. In full screen the player widget is stretched over the whole
 * client area, and the other widgets keep their places behind it or are hidden. Leaving full
 * screen arms a centring that runs once the window has left its screen-sized state. For a second
 * after that, any move pulls the window back to the centre.
 */
#include "player/ui/window/MainWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "player/platform/qt/QtText.h"
#include "player/ui/window/UiLook.h"

namespace norla {
namespace {

// How long after leaving full screen the window keeps to the centre of its screen.
constexpr qint64 kCentringAfterRestoreMs = 1000;

void Place(QWidget* widget, const Box& box) {
    widget->setGeometry(box.x, box.y, box.width, box.height);
}

// autoFillBackground is needed for the palette's Window colour to be painted behind a plain
// widget.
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
    // A click on the video takes the focus there, so typed digits choose channels.
    player_->setFocusPolicy(Qt::ClickFocus);
    Place(player_, layout_.player);

    browser_ = new QWidget(this);
    browser_->setObjectName(QStringLiteral("ChannelBrowser"));
    auto* browserLayout = new QVBoxLayout(browser_);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    Place(browser_, layout_.browser);

    // Buttons that share a place (play and pause, volume and muted) start with one of each pair
    // hidden. The sources button starts hidden and the stop button starts disabled.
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

    // Centred before the overlays exist; LayoutMainWindow then places every widget, overlays
    // included, for the current size.
    CentreOnScreen();

    seekBar_ = new SeekBar(this);
    seekBar_->hide();
    hoverTip_ = new HoverTip(this);
    hoverTip_->hide();
    volumePopup_ = new VolumePopup(this);
    volumePopup_->hide();
    // The on-screen display is a child of the player widget, so it sits in the picture's
    // coordinates rather than the window's.
    osd_ = new OnScreenDisplay(player_);
    LayoutMainWindow();
}

ImageButton* MainWindow::MakeButton(const char* picture) {
    // Picture names become resource paths: "play" gives :/buttons/play-normal.png and
    // :/buttons/play-hover.png.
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
    // In full screen only the player is resized, to the whole client area; the other widgets keep
    // their last places behind it.
    if (fullscreenActive_) {
        player_->setGeometry(rect());
    } else {
        Place(player_, layout_.player);
        Place(browser_, layout_.browser);
        Place(play_, layout_.play);
        // Pause sits on play's box and muted on volume's, so each pair swaps in place.
        Place(pause_, layout_.play);
        Place(stop_, layout_.stop);
        Place(volume_, layout_.volume);
        Place(status_, layout_.status);
        Place(sources_, layout_.sources);
        Place(fullscreen_, layout_.fullscreen);
        Place(muted_, layout_.volume);
        Place(version_, layout_.version);
    }
    PlacePopups();
}

void MainWindow::SetFullscreen(bool on) {
    if (on == fullscreenActive_)
        return;
    fullscreenActive_ = on;
    if (on) {
        // The picture covers the control strip; the overlays raise themselves when shown.
        player_->raise();
        if (seekBar_->isVisible())
            seekBar_->raise();
        browser_->hide();
        volumePopup_->hide();
        showFullScreen();
    } else {
        player_->lower();
        browser_->show();
        // Armed here; resizeEvent or changeEvent does the centring once the window is out of full
        // screen.
        centreWhenRestored_ = true;
        showNormal();
    }
    LayoutMainWindow();
}

void MainWindow::CentreOnScreen() {
    const QScreen* display = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (display == nullptr || isFullScreen())
        return;
    // Frame geometry includes the window decorations, so the whole framed window is centred in the
    // screen's available area.
    QRect frame(QPoint(), frameGeometry().size());
    frame.moveCenter(display->availableGeometry().center());
    // Moving only when the position differs stops the deferred re-centring in moveEvent from
    // repeating on a window that is already centred.
    if (frameGeometry().topLeft() != frame.topLeft())
        move(frame.topLeft());
}

int MainWindow::SeekBarTop() const {
    const Box bar = fullscreenActive_ ? ComputeFullscreenSeekBar(width(), height())
                                      : ComputePopupPlaces(layout_).seekBar;
    return mapToGlobal(QPoint(0, bar.y)).y();
}

void MainWindow::PlacePopups() {
    if (fullscreenActive_) {
        Place(seekBar_, ComputeFullscreenSeekBar(width(), height()));
    } else {
        const PopupPlaces places = ComputePopupPlaces(layout_);
        Place(seekBar_, places.seekBar);
        Place(volumePopup_, places.volumePopup);
    }
    // A visible hover tip would be left at an out-of-date place after the move, so it is hidden.
    // The handler is told only when this happens while the seek bar shows.
    if (hoverTip_->isVisible()) {
        hoverTip_->hide();
        if (seekBar_->isVisible() && hoverTipHidden_)
            hoverTipHidden_();
    }
    seekBar_->ApplyRoundedCorners();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutMainWindow();
    // A resize may be the last step of a restore from full screen, so centring is tried here as
    // well as on the state change.
    CentreWhenRestored();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        CentreWhenRestored();
}

void MainWindow::CentreWhenRestored() {
    // Back from full screen the window comes centred on its screen, once the desktop has given
    // it its normal state and size again (which come in either order).
    if (!centreWhenRestored_ || isFullScreen() || screen() == nullptr || size() == screen()->size())
        return;
    // The flag is cleared first, so the centring runs once per restore; restored_ opens the
    // one-second span in which moveEvent keeps re-centring.
    centreWhenRestored_ = false;
    restored_.start();
    // Deferred to the event loop, so the centring happens after the current resize or state change
    // has been handled.
    QTimer::singleShot(0, this, [this] { CentreOnScreen(); });
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The desktop may put the window back where it was before full screen after our move:
    // for a moment after the restore, the centre wins.
    if (restored_.isValid() && restored_.elapsed() < kCentringAfterRestoreMs)
        QTimer::singleShot(0, this, [this] { CentreOnScreen(); });
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // The window can be dragged by its client area.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
        // The press is handed to the window system as a move and is not passed on to QWidget.
        windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // closed_ makes the handler run on the first close event only, even if the window gets
    // another.
    if (!closed_) {
        closed_ = true;
        if (closing_)
            closing_();
    }
    QWidget::closeEvent(event);
}

}  // namespace norla
