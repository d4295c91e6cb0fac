#pragma once
// Reminders on the window's side: "提醒我" in the guide keeps a reminder (reminders.txt), and at
// the programme's start the desktop shows a notification whose "观看" plays the channel; without
// a notification service the status line and the on-screen display say it instead.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "player/guide/GuideGrid.h"
#include "player/reminders/Reminders.h"

namespace norla {

class DesktopNotifications;
class StatusLine;

struct ReminderParts {
    QObject& context;
    StatusLine& status;
    DesktopNotifications& notifications;
    // Plays a channel's address text with its title (GBK).
    std::function<void(const std::string& address, const std::string& title)> play;
    // Shows the reminder over the picture (summary and times) when no notification service
    // took it.
    std::function<void(const QString& summary, const QString& body)> onScreen;
};

class ReminderAlerts {
  public:
    using Clock = std::function<int64_t()>;
    ReminderAlerts(ReminderParts parts, const std::filesystem::path& runDirectory,
                   Clock clock = {});
    ~ReminderAlerts();
    ReminderAlerts(const ReminderAlerts&) = delete;
    ReminderAlerts& operator=(const ReminderAlerts&) = delete;

    // A reminder for that programme of the grid; a hint when it has begun.
    void Remind(const GuideGrid& grid, GuideSpot spot);
    const Reminders& Kept() const { return reminders_; }
    // Alerts those due now (the timer calls it; tests too).
    void AlertDue();

  private:
    void Arm();

    ReminderParts parts_;
    Clock clock_;
    Reminders reminders_;
    QTimer timer_;
};

// "<channel> · <title> 开始了" and "hh:mm–hh:mm" (UTF-16 for the desktop).
QString ReminderSummary(const Reminder& reminder);
QString ReminderBody(const Reminder& reminder);

}  // namespace norla
