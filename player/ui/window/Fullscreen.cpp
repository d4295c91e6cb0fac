#include "player/ui/window/Fullscreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "player/core/Text.h"
#include "player/ui/window/MainWindow.h"

namespace norla {
namespace {

void CentreOnScreen(QWidget* widget) {
    QScreen* screen =
        widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame(QPoint(), widget->frameGeometry().size());
    frame.moveCenter(screen->availableGeometry().center());
    widget->move(frame.topLeft());
}

}  // namespace

Fullscreen::Fullscreen(MainWindow& window, PlayerEngine& engine, Menus& menus)
    : window_(window), engine_(engine), menus_(menus) {}

Fullscreen::~Fullscreen() {
    if (screen_) {
        screen_->removeEventFilter(this);
        LeaveFullscreen();
        delete screen_.data();
    }
}

void Fullscreen::EnterFullscreen() {
    // The screen the window is on, asked before it hides.
    QScreen* display = window_.screen();
    window_.hide();
    if (screen_)
        return;
    // A window of its own, not owned by the hidden main window, so that it stays visible.
    auto* screen = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setWindowTitle(window_.windowTitle());
    screen->setObjectName(QStringLiteral("Fullscreen"));
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, Qt::black);
    screen->setPalette(palette);
    screen->installEventFilter(this);
    screen_ = screen;

    menus_.SetEnabled(command::kOpenFile, false);
    menus_.SetEnabled(command::kOpenUrl, false);
    menus_.SetText(command::kFullscreen, Gbk("退出全屏(&Q)"));

    QWidget* player = window_.PlayerArea();
    player->setParent(screen);
    if (display == nullptr)
        display = QGuiApplication::primaryScreen();
    if (display != nullptr) {
        screen->setScreen(display);
        screen->setGeometry(display->geometry());
    }
    window_.SetFullscreenWindow(screen);
    player->show();
    screen->showFullScreen();
    screen->activateWindow();
    FitPlayer();
}

void Fullscreen::ToggleFullscreen() {
    if (screen_)
        screen_->close();
    else
        EnterFullscreen();
}

void Fullscreen::FitPlayer() {
    if (!screen_)
        return;
    QWidget* player = window_.PlayerArea();
    player->setGeometry(0, 0, screen_->width(), screen_->height());
    engine_.Move(0, 0, player->width(), player->height());
    window_.PlacePopups();
}

void Fullscreen::LeaveFullscreen() {
    QWidget* player = window_.PlayerArea();
    if (player->parentWidget() != &window_) {
        player->setParent(&window_);
        player->show();
    }
    window_.SetFullscreenWindow(nullptr);
    window_.show();
    CentreOnScreen(&window_);
    menus_.SetEnabled(command::kOpenFile, true);
    menus_.SetEnabled(command::kOpenUrl, true);
    menus_.SetText(command::kFullscreen, Gbk("全屏(&Q)"));
    window_.LayoutMainWindow();
}

bool Fullscreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == screen_.data()) {
        if (event->type() == QEvent::Resize) {
            FitPlayer();
        } else if (event->type() == QEvent::Close) {
            // Before the window and its children go away.
            LeaveFullscreen();
            screen_ = nullptr;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace norla
