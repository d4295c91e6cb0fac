/*
 * Turns a guide programme into a kept reminder and, when reminders come due, raises a desktop
 * notification whose action plays the channel. A single-shot timer is re-armed by Arm after
 * construction, after each Remind and after each AlertDue. It waits for the earliest kept start,
 * but never longer than kLongestWait, so a late wake after sleep is caught within that bound.
 * AlertDue hands each due reminder to the notification service with two callbacks: one plays the
 * channel, the other shows the summary on the status line and the optional on-screen display. The
 * clock is injectable and defaults to system seconds.
 */
#include "player/ui/app/ReminderAlerts.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

#include "player/core/Text.h"
#include "player/platform/StatusLine.h"
#include "player/platform/qt/DesktopNotifications.h"
#include "player/platform/qt/QtText.h"

namespace norla {
namespace {

// Timers drift while the machine sleeps: no single wait is longer than this.
constexpr int64_t kLongestWait = 600;

// Whole seconds since the epoch from the system clock; every start, stop and wait here is compared
// in this unit.
int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Seconds since the epoch shown as 24-hour local hours and minutes, with the date dropped.
QString Clock(int64_t at) {
    return QDateTime::fromSecsSinceEpoch(at).toString(QStringLiteral("HH:mm"));
}

}  // namespace

QString ReminderSummary(const Reminder& reminder) {
    return FromLocal(reminder.channel + Gbk(" · ") + reminder.title + Gbk(" 开始了"));
}

// Start and stop are each formatted alone, so a programme past midnight reads with no date, e.g.
// 23:30–00:30.
QString ReminderBody(const Reminder& reminder) {
    return Clock(reminder.start) + QStringLiteral("–") + Clock(reminder.stop);
}

// clock_ is declared before reminders_, so it is already set when reminders_ is built from
// clock_().
ReminderAlerts::ReminderAlerts(ReminderParts parts, const std::filesystem::path& runDirectory,
                               Clock clock)
    : parts_(std::move(parts)),
      clock_(clock ? std::move(clock) : Clock(SystemSeconds)),
      reminders_(runDirectory, clock_()) {
    timer_.setSingleShot(true);
    // The handler is tied to parts_.context, so it runs on that object's thread and ends with it.
    QObject::connect(&timer_, &QTimer::timeout, &parts_.context, [this] { AlertDue(); });
    // Arms for any reminders already kept from an earlier run.
    Arm();
}

ReminderAlerts::~ReminderAlerts() = default;

void ReminderAlerts::Remind(const GuideGrid& grid, GuideSpot spot) {
    const Programme* p = grid.At(spot);
    const int64_t now = clock_();
    // A missing cell or a programme already under way only gets a status hint; nothing is stored
    // and the timer is left as it was.
    if (p == nullptr || p->start <= now) {
        parts_.status.ShowStatus(Gbk("只能提醒还没有开始的节目"));
        return;
    }
    const ChannelEntry& channel = grid.Channel(spot.row);
    Reminder reminder{p->start, p->stop, channel.name, Gbk(p->title), channel.address};
    // Copied before the reminder is moved into Add, for the status text below.
    const std::string title = reminder.title;
    // The confirmation also shows when Add refuses but the same channel and start is already kept,
    // so asking twice still reads as set.
    if (reminders_.Add(std::move(reminder), now) || reminders_.Has(channel.name, p->start))
        parts_.status.ShowStatus(Gbk("已设置提醒：") + channel.name + Gbk(" · ") + title);
    Arm();
}

void ReminderAlerts::AlertDue() {
    // Each reminder that TakeDue returns for the current clock gets its own notification.
    for (const Reminder& due : reminders_.TakeDue(clock_())) {
        const QString summary = ReminderSummary(due);
        parts_.notifications.Notify(
            summary, ReminderBody(due),
            [this, address = due.address, channel = due.channel] {
                if (parts_.play)
                    parts_.play(address, channel);
            },
            [this, summary, body = ReminderBody(due)] {
                parts_.status.ShowStatus(ToLocal(summary));
                if (parts_.onScreen)
                    parts_.onScreen(summary, body);
            });
    }
    // Re-arms for the next remaining start, or stops the timer when none is left.
    Arm();
}

void ReminderAlerts::Arm() {
    const int64_t next = reminders_.NextStart();
    // A 0 from NextStart means there is nothing to wait for.
    if (next == 0) {
        timer_.stop();
        return;
    }
    // Overdue starts clamp to 0 and fire on the next loop; far starts re-check after at most 600
    // s, e.g. a start 3600 s ahead takes six waits.
    const int64_t wait = std::clamp<int64_t>(next - clock_(), 0, kLongestWait);
    timer_.start(std::chrono::seconds(wait));
}

}  // namespace norla
