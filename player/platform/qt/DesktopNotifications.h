#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus, with one
// action ("watch", labelled "观看"). Calls never wait on the window's thread: a notification
// that no service takes (none on the bus, or an error) goes to its fallback instead.
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace norla {

class DesktopNotifications : public QObject {
    Q_OBJECT

  public:
    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);

    // `summary` is plain text (escaped here, as servers read markup). `watch` runs when the
    // viewer picks the action; `fallback` when no service showed the notification.
    void Notify(const QString& summary, const QString& body, std::function<void()> watch,
                std::function<void()> fallback);

  private slots:
    void ActionInvoked(uint id, const QString& key);
    void Closed(uint id, uint reason);

  private:
    QDBusConnection bus_;
    std::map<uint, std::function<void()>> watches_;  // by notification id, until closed
};

}  // namespace norla
