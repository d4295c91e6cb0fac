#pragma once
// The program-wide keyboard shortcuts and the channel page's own right-click menu, watched on
// every window of the program. Typed keys still reach their field: a shortcut never eats text,
// and Space and Ctrl+V typed into a text field only type.
#include <QObject>
#include <QPoint>

#include <functional>

class QWidget;

namespace norla {

struct ShortcutActions {
    std::function<void()> pasteAddress;     // Ctrl+V, outside text fields
    std::function<void()> enterFullscreen;  // Ctrl+Enter
    std::function<void()> openUrlWindow;    // Ctrl+U
    std::function<void()> openGuide;        // Ctrl+G
    std::function<void()> togglePlayPause;  // Space, outside text fields
    std::function<bool()> fullscreenActive;
    std::function<void()> leaveFullscreen;    // Esc while fullscreen is active
    std::function<bool()> accountWindowOpen;  // sign-in or user center
    std::function<void(QPoint screen)> showPageMenu;
    std::function<QWidget*()> channelPage;  // the widget that holds the channel page
};

class InputShortcuts : public QObject {
    Q_OBJECT
  public:
    explicit InputShortcuts(ShortcutActions actions, QObject* parent = nullptr);
    // Installs the filter on the application; it stays for the whole run.
    void Install();
    // True while the focus is where text is typed: a field of the program's own windows or an
    // input (a password one too) of a page in the browser.
    static bool TypingIntoText();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void KeyPressed(int key, Qt::KeyboardModifiers modifiers);
    // The channel page's widget when `watched` lies inside it, else null.
    QWidget* ChannelPageOf(QObject* watched) const;
    bool PageMenuAllowed(QObject* watched) const;

    ShortcutActions actions_;
};

}  // namespace norla
