#include "player/ui/window/InputShortcuts.h"

#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace norla {
namespace {

void Call(const std::function<void()>& action) {
    if (action)
        action();
}

}  // namespace

InputShortcuts::InputShortcuts(ShortcutActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {}

void InputShortcuts::Install() {
    qApp->installEventFilter(this);
}

bool InputShortcuts::TypingIntoText() {
    QObject* focus = QGuiApplication::focusObject();
    if (focus == nullptr)
        return false;
    // Asked as the input method asks. The browser answers for the element that has the focus;
    // it reports a password input as hidden text rather than as taking input.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    QCoreApplication::sendEvent(focus, &query);
    const auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
    return query.value(Qt::ImEnabled).toBool() || hints.testFlag(Qt::ImhHiddenText);
}

QWidget* InputShortcuts::ChannelPageOf(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* page = actions_.channelPage ? actions_.channelPage() : nullptr;
    if (widget == nullptr || page == nullptr)
        return nullptr;
    return widget == page || page->isAncestorOf(widget) ? page : nullptr;
}

bool InputShortcuts::PageMenuAllowed(QObject* watched) const {
    QWidget* page = ChannelPageOf(watched);
    if (page == nullptr)
        return false;
    const bool allowed = !(actions_.accountWindowOpen && actions_.accountWindowOpen());
    // The browser asks for its own menu on the press, outside the event queue: it is off while
    // the page menu takes its place, and back while an account window is open.
    page->setContextMenuPolicy(allowed ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    return allowed;
}

bool InputShortcuts::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Every key of the program reaches a window before its widget; acting there
            // handles each key press once, whatever has the focus.
            if (watched->isWindowType()) {
                const auto* key = static_cast<QKeyEvent*>(event);
                KeyPressed(key->key(), key->modifiers());
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::ContextMenu:
            // The page menu replaces the browser's own.
            if (event->type() == QEvent::ContextMenu ||
                static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                if (PageMenuAllowed(watched) && event->type() == QEvent::ContextMenu)
                    return true;
            }
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton && PageMenuAllowed(watched)) {
                if (actions_.showPageMenu)
                    actions_.showPageMenu(mouse->globalPosition().toPoint());
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void InputShortcuts::KeyPressed(int key, Qt::KeyboardModifiers modifiers) {
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    if (control && key == Qt::Key_V) {
        if (!TypingIntoText())
            Call(actions_.pasteAddress);
    } else if (control && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Call(actions_.enterFullscreen);
    } else if (control && key == Qt::Key_U) {
        Call(actions_.openUrlWindow);
    } else if (control && key == Qt::Key_G) {
        Call(actions_.openGuide);
    } else if (key == Qt::Key_Space) {
        if (!TypingIntoText())
            Call(actions_.togglePlayPause);
    } else if (key == Qt::Key_Escape && modifiers == Qt::NoModifier && actions_.fullscreenActive &&
               actions_.fullscreenActive()) {
        Call(actions_.leaveFullscreen);
    }
}

}  // namespace norla
