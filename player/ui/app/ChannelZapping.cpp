#include "player/ui/app/ChannelZapping.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <vector>

#include "player/channels/ChannelPage.h"
#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "player/platform/StatusLine.h"
#include "player/sources/AddressIntake.h"
#include "player/sources/PlayRecord.h"
#include "player/ui/window/InputShortcuts.h"
#include "player/ui/window/MainWindow.h"

namespace norla {
namespace {

bool Inside(const QWidget* widget, const QWidget* area) {
    return widget != nullptr && area != nullptr && (widget == area || area->isAncestorOf(widget));
}

}  // namespace

ChannelZapping::ChannelZapping(ChannelZappingParts parts)
    : parts_(parts), zapper_([this]() -> const std::vector<ChannelEntry>& {
          static const std::vector<ChannelEntry> kNone;
          return channelPage_ ? parts_.pages.ListedChannels() : kNone;
      }) {
    numberTimer_.setSingleShot(true);
    numberTimer_.setTimerType(Qt::PreciseTimer);
    connect(&numberTimer_, &QTimer::timeout, this, [this] { NumberPause(); });
    qApp->installEventFilter(this);
}

ChannelZapping::~ChannelZapping() = default;

QWidget* ChannelZapping::VideoArea() const {
    return parts_.window.PlayerArea();
}

bool ChannelZapping::VideoHasFocus() const {
    return Inside(QApplication::focusWidget(), VideoArea());
}

bool ChannelZapping::PageKeysFree() const {
    const QWidget* area = VideoArea();
    if (area == nullptr || InputShortcuts::TypingIntoText())
        return false;
    // Only in the player's own window (or the full screen that holds the video), and not where
    // the keys page through something: the channel page, a list, a slider.
    const QWidget* active = QApplication::activeWindow();
    if (active != &parts_.window && active != area->window())
        return false;
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        return true;
    return !Inside(focus, channelPage_) &&
           qobject_cast<const QAbstractScrollArea*>(focus) == nullptr &&
           qobject_cast<const QAbstractSlider*>(focus) == nullptr &&
           qobject_cast<const QAbstractSpinBox*>(focus) == nullptr;
}

bool ChannelZapping::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        // Each key reaches a window before its widget: acting there acts once per press.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            KeyPressed(key->key(), key->modifiers());
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool back = mouse->button() == Qt::BackButton;
        if ((back || mouse->button() == Qt::ForwardButton) &&
            Inside(qobject_cast<QWidget*>(watched), VideoArea())) {
            Step(back ? -1 : 1);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ChannelZapping::KeyPressed(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers plain = modifiers & ~Qt::KeypadModifier;
    if (plain == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        Step(key == Qt::Key_Up ? -1 : 1);
    } else if (plain == Qt::NoModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        if (PageKeysFree())
            Step(key == Qt::Key_PageUp ? -1 : 1);
    } else if (plain == Qt::NoModifier && key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (VideoHasFocus())
            Digit(key - Qt::Key_0);
    }
}

void ChannelZapping::Step(int step) {
    numberTimer_.stop();
    if (const std::optional<ZapChoice> choice = zapper_.Step(step))
        Play(*choice);
    else
        parts_.status.ShowStatus(Gbk("本地列表中没有频道"));
}

void ChannelZapping::Digit(int digit) {
    const int32_t typed = zapper_.Digit(digit);
    parts_.status.ShowStatus(Gbk("频道 ") + std::to_string(typed));
    numberTimer_.start(static_cast<int>(zapper_.MillisecondsUntilDue()));
}

void ChannelZapping::NumberPause() {
    // A timer may wake a little early: wait out the rest.
    if (const int64_t left = zapper_.MillisecondsUntilDue(); left > 0) {
        numberTimer_.start(static_cast<int>(left));
        return;
    }
    const std::optional<TypedNumber> taken = zapper_.TakeDueNumber();
    if (!taken)
        return;
    if (taken->choice)
        Play(*taken->choice);
    else
        parts_.status.ShowStatus(Gbk("没有频道 ") + std::to_string(taken->number));
}

void ChannelZapping::Play(const ZapChoice& choice) {
    if (choice.number == 0) {  // a waiting address plays as a pasted one would
        parts_.intake.PlayAddress(choice.channel.address, "");
        return;
    }
    const std::string shown = std::to_string(choice.number) + " " + choice.channel.name;
    parts_.status.ShowStatus(shown);
    parts_.pages.MarkPlaying(choice.channel.id);
    parts_.intake.PlayAddress(choice.channel.address, choice.channel.name);
    // The request's own stop and open texts came meanwhile; the number stays in view until the
    // engine reports its next state.
    parts_.status.ShowStatus(shown);
}

void ChannelZapping::ChannelPlayed(std::string_view title, std::string_view address,
                                   AddressOrigin origin) {
    zapper_.Played(title, address);
    // A service's page may not name the user's files; its channels are not brought back as the
    // user's own at the next start.
    if (origin != AddressOrigin::User)
        return;
    const std::string remembered = FormatRememberedChannel(title, address);
    if (ReadSetting(parts_.store, setting::kLastChannel) != remembered)
        WriteSetting(parts_.store, setting::kLastChannel, remembered);
}

bool ChannelZapping::PlayLastChannel(bool beforeStartupTasks) {
    if (ReadSetting(parts_.store, setting::kPlayLast) != 1)
        return false;
    const std::optional<RememberedChannel> last =
        ParseRememberedChannel(ReadSetting(parts_.store, setting::kLastChannel));
    if (!last || (beforeStartupTasks && !parts_.intake.PlaysWithoutStartupTasks(last->address)))
        return false;
    parts_.intake.PlayAddress(last->address, last->title);
    return true;
}

std::string ChannelZapping::CurrentLogo() {
    const int32_t number = zapper_.CurrentNumber();
    if (number == 0)
        return {};
    const ChannelEntry& channel = parts_.pages.ListedChannels()[number - 1];
    // Only while that channel is what plays (a file opened since has no picture of it).
    return parts_.record.title == channel.name ? channel.logo : std::string();
}

}  // namespace norla
