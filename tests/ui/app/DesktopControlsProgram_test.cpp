// The real player on a private session bus: the desktop's media controls drive it and read it
// back, and a stand-in screensaver records when the screen is kept on.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>

#include <filesystem>

#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::Desktop;

const QString kService = "org.mpris.MediaPlayer2.norla";
const QString kPath = "/org/mpris/MediaPlayer2";
const QString kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr int kWaitMs = 30000;
constexpr uint kCookie = 7;

// A session bus of the test's own, ended with the test.
class PrivateBus {
  public:
    PrivateBus() {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(kName);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    const QString& Address() const { return address_; }
    QDBusConnection Connect() const { return QDBusConnection::connectToBus(address_, kName); }

  private:
    static inline const QString kName = "desktop-controls-test";
    QProcess daemon_;
    QString address_;
};

// Answers the screensaver's two calls and keeps a line per call.
class StandInScreenSaver : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.member() == "Inhibit") {
            calls << "Inhibit";
            bus.send(message.createReply(QVariant::fromValue(kCookie)));
        } else if (message.member() == "UnInhibit") {
            calls << "UnInhibit " + message.arguments().value(0).toString();
            bus.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }
    QStringList calls;
};

// The playback states the player announces with PropertiesChanged, in order.
class AnnouncedStatus : public QObject {
    Q_OBJECT
  public slots:
    void Changed(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == kPlayer && changed.contains("PlaybackStatus"))
            statuses << changed.value("PlaybackStatus").toString();
        if (interface == kPlayer && changed.contains("CanGoNext"))
            canGoNext << changed.value("CanGoNext").toBool();
    }

  public:
    QStringList statuses;
    QList<bool> canGoNext;
};

class DesktopControlsProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus.Address().isEmpty());
        connection = bus.Connect();
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerService("org.freedesktop.ScreenSaver"));
        ASSERT_TRUE(connection.registerVirtualObject("/org/freedesktop/ScreenSaver", &screenSaver));
        ASSERT_TRUE(connection.connect({}, kPath, "org.freedesktop.DBus.Properties",
                                       "PropertiesChanged", &announced,
                                       SLOT(Changed(QString, QVariantMap, QStringList))));
        player.SetEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    }

    QVariant Property(const QString& interface, const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath,
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << interface << name;
        const QDBusReply<QDBusVariant> reply = connection.call(get);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    QString Status() { return Property(kPlayer, "PlaybackStatus").toString(); }
    QVariantMap Metadata() {
        return qdbus_cast<QVariantMap>(Property(kPlayer, "Metadata").value<QDBusArgument>());
    }
    bool Call(const QString& method) {
        return connection.call(QDBusMessage::createMethodCall(kService, kPath, kPlayer, method))
                   .type() == QDBusMessage::ReplyMessage;
    }
    // The status answers, and the change to it was announced.
    bool WaitForStatus(const QString& status) {
        return QTest::qWaitFor(
            [&] {
                return Status() == status && !announced.statuses.isEmpty() &&
                       announced.statuses.back() == status;
            },
            kWaitMs);
    }
    // The screen is kept on (or let go) now, and every inhibition so far was let go before
    // the next was taken.
    bool WaitForScreenKeptOn(bool on) {
        const QString last = on ? QString("Inhibit") : QString("UnInhibit %1").arg(kCookie);
        return QTest::qWaitFor(
                   [&] { return !screenSaver.calls.isEmpty() && screenSaver.calls.back() == last; },
                   kWaitMs) &&
               Alternating();
    }
    bool Alternating() const {
        for (qsizetype i = 0; i < screenSaver.calls.size(); ++i) {
            if (screenSaver.calls[i].startsWith("Inhibit") != (i % 2 == 0))
                return false;
        }
        return true;
    }
    std::string Log() const { return player.Log(); }

    PrivateBus bus;
    QDBusConnection connection{QString()};
    StandInScreenSaver screenSaver;
    AnnouncedStatus announced;
    test::PlayerProgram player;
};

TEST_F(DesktopControlsProgramTest, MediaControlsDriveThePlayerAndTheScreenStaysOnOnlyWhilePlaying) {
    Desktop desktop;
    const fs::path clip = player.Home() / "clip.mp4";
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc=size=160x120:rate=25", "-t", "60", "-c:v",
                                           "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                           QString::fromStdString(clip.string())}),
              0);
    const QString url = "file://" + QString::fromStdString(clip.string());
    ASSERT_TRUE(player.Start(url));

    ASSERT_TRUE(player.LogShows("state: 5", 90000)) << Log();
    ASSERT_TRUE(WaitForStatus("Playing")) << Log();
    EXPECT_EQ(Property("org.mpris.MediaPlayer2", "Identity").toString(), "Norla");
    EXPECT_EQ(Property("org.mpris.MediaPlayer2", "DesktopEntry").toString(), "norla");
    EXPECT_FALSE(Property("org.mpris.MediaPlayer2", "HasTrackList").toBool());
    QVariantMap metadata = Metadata();
    EXPECT_EQ(metadata.value("xesam:url").toString(), url);
    EXPECT_EQ(metadata.value("xesam:title").toString(), "clip.mp4");
    const QString track = metadata.value("mpris:trackid").value<QDBusObjectPath>().path();
    EXPECT_TRUE(track.startsWith("/org/norla/track/")) << track.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Property(kPlayer, "CanSeek").toBool(); }, kWaitMs));
    EXPECT_NEAR(metadata.value("mpris:length").toLongLong(), 60000000, 1000000);

    // The screen is kept on while the video plays, and let go when it pauses.
    ASSERT_TRUE(WaitForScreenKeptOn(true)) << screenSaver.calls.join(", ").toStdString();

    ASSERT_TRUE(Call("PlayPause"));
    ASSERT_TRUE(WaitForStatus("Paused")) << Log();
    EXPECT_TRUE(player.LogShows("state: 3", kWaitMs)) << Log();
    ASSERT_TRUE(WaitForScreenKeptOn(false)) << screenSaver.calls.join(", ").toStdString();

    // A seek while paused moves the position the bus reports.
    QDBusMessage seek = QDBusMessage::createMethodCall(kService, kPath, kPlayer, "SetPosition");
    seek << QVariant::fromValue(QDBusObjectPath(track)) << qlonglong{30000000};
    ASSERT_EQ(connection.call(seek).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(Property(kPlayer, "Position").toLongLong() - 30000000) < 2000000; },
        kWaitMs))
        << Property(kPlayer, "Position").toLongLong();

    // The volume written on the bus is the player's volume.
    QDBusMessage setVolume =
        QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Set");
    setVolume << kPlayer << "Volume" << QVariant::fromValue(QDBusVariant(0.4));
    ASSERT_EQ(connection.call(setVolume).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(Property(kPlayer, "Volume").toDouble() - 0.4) < 0.011; }, kWaitMs));

    ASSERT_TRUE(Call("Play"));
    ASSERT_TRUE(WaitForStatus("Playing")) << Log();
    ASSERT_TRUE(WaitForScreenKeptOn(true)) << screenSaver.calls.join(", ").toStdString();

    ASSERT_TRUE(Call("Stop"));
    ASSERT_TRUE(WaitForStatus("Stopped")) << Log();
    ASSERT_TRUE(WaitForScreenKeptOn(false)) << screenSaver.calls.join(", ").toStdString();
    metadata = Metadata();
    EXPECT_FALSE(metadata.contains("xesam:url"));

    // Play after a stop replays the last address; Quit ends the player, which lets the screen
    // sleep again on its way out.
    ASSERT_TRUE(Call("Play"));
    ASSERT_TRUE(WaitForStatus("Playing")) << Log();
    EXPECT_EQ(Metadata().value("xesam:url").toString(), url);
    ASSERT_TRUE(WaitForScreenKeptOn(true)) << screenSaver.calls.join(", ").toStdString();
    connection.call(
        QDBusMessage::createMethodCall(kService, kPath, "org.mpris.MediaPlayer2", "Quit"));
    // The stand-in answers only while this loop runs.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return player.Process().state() == QProcess::NotRunning; }, kWaitMs))
        << Log();
    EXPECT_EQ(player.Process().exitCode(), 0);
    EXPECT_TRUE(WaitForScreenKeptOn(false)) << screenSaver.calls.join(", ").toStdString();
}

// Next and Previous step through the channels of the local list as the zapping keys do.
TEST_F(DesktopControlsProgramTest, NextAndPreviousStepThroughTheChannelList) {
    Desktop desktop;
    const fs::path clip = player.Home() / "clip.mp4";
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc=size=160x120:rate=25", "-t", "20", "-c:v",
                                           "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                           QString::fromStdString(clip.string())}),
              0);
    player.WriteSettings("\"ismytv\"=dword:00000001\n");
    test::WriteFile(player.Home() / "tv.txt",
                    "TV\nOne,file://" + clip.string() + "\nTwo,file://" + clip.string() + "\n");
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << Log();

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Property(kPlayer, "CanGoNext").toBool() &&
                   Property(kPlayer, "CanGoPrevious").toBool() &&
                   announced.canGoNext == QList{true};
        },
        kWaitMs));
    // Each call plays that channel (a local file goes by its file name, so the status line's
    // number and name tell the channels apart); the list wraps round at its ends.
    const struct {
        const char* method;
        const char* shown;
    } steps[] = {{"Next", "1 One"}, {"Next", "2 Two"}, {"Next", "1 One"}, {"Previous", "2 Two"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.method);
        const size_t from = Log().size();
        ASSERT_TRUE(Call(step.method));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::string log = Log().substr(from);
                const size_t shown = log.find(std::string("status: ") + step.shown);
                return shown != std::string::npos &&
                       log.find("play: file://" + clip.string(), shown) != std::string::npos;
            },
            kWaitMs))
            << Log();
    }
    EXPECT_TRUE(WaitForStatus("Playing")) << Log();
}

}  // namespace
}  // namespace norla

#include "DesktopControlsProgram_test.moc"
