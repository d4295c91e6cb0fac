#pragma once
// Zapping as on a television: Ctrl+Up/Ctrl+Down anywhere, PageUp/PageDown where they neither
// scroll nor edit, the mouse's back and forward buttons over the video, and a channel number
// typed while the video has the focus; the desktop's Next/Previous too. Also remembers the last
// channel played and plays it at start when the user asked for that.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "player/channels/ChannelZapper.h"
#include "player/platform/MediaAddress.h"

namespace norla {

class AddressIntake;
class ChannelPages;
class MainWindow;
class SettingsStore;
class StatusLine;
struct PlayRecord;

struct ChannelZappingParts {
    MainWindow& window;
    ChannelPages& pages;
    AddressIntake& intake;
    SettingsStore& store;
    const PlayRecord& record;
    StatusLine& status;
};

class ChannelZapping : public QObject {
    Q_OBJECT
  public:
    // Watches the program's input from now on.
    explicit ChannelZapping(ChannelZappingParts parts);
    ~ChannelZapping() override;

    // The widget that holds the channel page, once it exists; the list is there from then on.
    void SetChannelPage(QWidget* page) { channelPage_ = page; }

    // The next (1) or previous (-1) channel.
    void Step(int step);
    bool HasChannels() const { return zapper_.HasChannels(); }
    // The number of the channel that plays in the local list (from 1), 0 when none.
    int32_t CurrentNumber() const { return zapper_.CurrentNumber(); }
    // The picture of the channel playing (GBK), or empty.
    std::string CurrentLogo();
    // A channel (an address with its title) is asked to play.
    void ChannelPlayed(std::string_view title, std::string_view address, AddressOrigin origin);
    // At start, once nothing else is to play: the last channel, when the user asked for that.
    // Before the start-up tasks (`beforeStartupTasks`) only a channel that needs nothing they set
    // up. True when the channel was asked to play.
    bool PlayLastChannel(bool beforeStartupTasks);
    // The addresses of a command line after the first (GBK): the next steps forward play them.
    void SetWaitingAddresses(std::vector<std::string> addresses) {
        zapper_.SetWaitingAddresses(std::move(addresses));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void KeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void Digit(int digit);
    void NumberPause();
    void Play(const ZapChoice& choice);
    QWidget* VideoArea() const;
    bool VideoHasFocus() const;
    // PageUp and PageDown would neither scroll nor edit where the focus is.
    bool PageKeysFree() const;

    ChannelZappingParts parts_;
    QPointer<QWidget> channelPage_;
    ChannelZapper zapper_;
    QTimer numberTimer_;
};

}  // namespace norla
