#pragma once
// Zapping as on a television: Ctrl+Up/Ctrl+Down anywhere, PageUp/PageDown where they neither
// scroll nor edit, the mouse's back and forward buttons over the video, and a channel number
// typed while the video has the focus; the desktop's Next/Previous too. Also remembers the last
// channel played and plays it at start when the user asked for that.
#include <QObject>
#include <QTimer>

#include <string>
#include <string_view>

#include "player/channels/ChannelZapper.h"
#include "player/platform/MediaAddress.h"

class QWidget;

namespace norla {

class Application;

class ChannelZapping : public QObject {
    Q_OBJECT
  public:
    // Fills the application's zapping hooks and watches the program's input from now on.
    explicit ChannelZapping(Application& app);
    ~ChannelZapping() override;

    void Step(int step);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void KeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void Digit(int digit);
    void NumberPause();
    void Play(const ZapChoice& choice);
    void ChannelPlayed(std::string_view title, std::string_view address, AddressOrigin origin);
    void PlayLastChannel();
    std::string CurrentLogo();
    // The player area when it exists.
    QWidget* VideoArea() const;
    bool VideoHasFocus() const;
    // PageUp and PageDown would neither scroll nor edit where the focus is.
    bool PageKeysFree() const;

    Application& app_;
    ChannelZapper zapper_;
    QTimer numberTimer_;
};

}  // namespace norla
