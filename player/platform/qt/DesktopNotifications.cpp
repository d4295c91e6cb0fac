/*
 * Shows desktop notifications over the session bus and runs a callback when the viewer picks a
 * notification's watch action. Notify sends an asynchronous call. On error its reply runs the
 * fallback; otherwise it stores the watch function under the id the server returned. The
 * constructor subscribes to ActionInvoked and NotificationClosed, whose slots look up and drop
 * those entries.
 */
#include "player/platform/qt/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "player/core/Text.h"
#include "player/platform/qt/QtText.h"

namespace norla {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kWatchAction = QStringLiteral("watch");
const QString kIcon = QStringLiteral("norla");
const QString kAppName = QStringLiteral("Norla");
// A timeout of -1 leaves the expiry to the notification server.
constexpr int kServerDefaultTimeout = -1;

}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(ActionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(Closed(uint, uint)));
}

void DesktopNotifications::Notify(const QString& summary, const QString& body,
                                  std::function<void()> watch, std::function<void()> fallback) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The arguments, in order: app name, a replaces-id of 0 (a new notification), icon, escaped
    // summary and body, the action key and label pair, no hints, and the timeout.
    call << kAppName << uint{0} << kIcon << summary.toHtmlEscaped() << body.toHtmlEscaped()
         << QStringList{kWatchAction, FromLocal(Gbk("观看"))} << QVariantMap()
         << kServerDefaultTimeout;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watch = std::move(watch),
             fallback = std::move(fallback)](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> reply = *done;
                done->deleteLater();
                if (reply.isError()) {
                    if (fallback)
                        fallback();
                    return;
                }
                // The id comes from the server; a repeated id replaces the earlier entry.
                watches_[reply.value()] = watch;
            });
}

void DesktopNotifications::ActionInvoked(uint id, const QString& key) {
    const auto found = watches_.find(id);
    if (found == watches_.end() || key != kWatchAction)
        return;
    // Copied before the call, so the call does not depend on the map entry staying in place.
    const std::function<void()> watch = found->second;
    if (watch)
        watch();
}

// The entry survives repeated actions and is dropped only when the server reports the notification
// closed, whatever the reason.
void DesktopNotifications::Closed(uint id, uint) {
    watches_.erase(id);
}

}  // namespace norla
