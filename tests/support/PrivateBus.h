#pragma once
// A D-Bus session bus of the test's own, ended with the test.
#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace norla::test {

class PrivateBus {
  public:
    // `name` names the test's own connection to it.
    explicit PrivateBus(QString name) : name_(std::move(name)) {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        if (daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(name_);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& Address() const { return address_; }
    QDBusConnection Connect() const { return QDBusConnection::connectToBus(address_, name_); }

  private:
    QString name_;
    QProcess daemon_;
    QString address_;
};

}  // namespace norla::test
