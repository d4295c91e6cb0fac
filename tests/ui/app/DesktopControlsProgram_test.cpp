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

#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::Desktop;
using test::PrivateBus;

// The name the player must own on the private bus; every property read and method call in this
// file goes to it at kPath.
const QString kService = u"org.mpris.MediaPlayer2.norla"_s;
const QString kPath = u"/org/mpris/MediaPlayer2"_s;
const QString kPlayer = u"org.mpris.MediaPlayer2.Player"_s;
// Bound for each wait on a bus-visible change, so a failing step costs at most this long before
// its assertion reports.
constexpr int kWaitMs = 30000;
// The cookie every Inhibit is answered with; WaitForScreenKeptOn(false) expects exactly "UnInhibit
// 7", so the player has to hand back the cookie it was given.
constexpr uint kCookie = 7;

// Answers the screensaver's two calls and keeps a line per call.
class StandInScreenSaver : public QDBusVirtualObject {
  public:
    // Introspection data is left empty; handleMessage alone decides which calls get an answer.
    QString introspect(const QString&) const override { return {}; }
    // Keeps Inhibit as a bare word and UnInhibit with its first argument, so a pause after play
    // leaves calls as ["Inhibit", "UnInhibit 7"]; any other member returns false and is not
    // answered here.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.member() == u"Inhibit"_s) {
            calls << u"Inhibit"_s;
            // The screensaver interface returns a uint cookie, so kCookie goes back as a uint.
            bus.send(message.createReply(QVariant::fromValue(kCookie)));
        } else if (message.member() == u"UnInhibit"_s) {
            // With no argument, value(0) is an empty QVariant and the entry reads "UnInhibit "
            // with nothing after it, which WaitForScreenKeptOn never accepts.
            calls << u"UnInhibit "_s + message.arguments().value(0).toString();
            bus.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }
    // Grows as messages reach this object; the waits below read only its last entry, while
    // Alternating reads the whole list.
    QStringList calls;
};

// The playback states the player announces with PropertiesChanged, in order.
class AnnouncedStatus : public QObject {
    Q_OBJECT
  public slots:
    // Connected in SetUp to PropertiesChanged on kPath from any sender. Only changes to the Player
    // interface are kept, and one signal carrying both keys adds to both lists.
    void Changed(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface == kPlayer && changed.contains(u"PlaybackStatus"_s))
            statuses << changed.value(u"PlaybackStatus"_s).toString();
        if (interface == kPlayer && changed.contains(u"CanGoNext"_s))
            canGoNext << changed.value(u"CanGoNext"_s).toBool();
    }

  public:
    // Every announced PlaybackStatus in arrival order; WaitForStatus looks only at the last one.
    QStringList statuses;
    // Every announced CanGoNext value, in order, so the channel-list test can require exactly one
    // announcement.
    QList<bool> canGoNext;
};

// Each test gets its own private bus, screensaver object and player. SetUp takes the screensaver
// name and starts listening for announcements before any test body starts the player.
class DesktopControlsProgramTest : public testing::Test {
  protected:
    void SetUp() override {
        // An empty address means no private bus is running, and nothing below can work without
        // one.
        ASSERT_FALSE(bus.Address().isEmpty());
        connection = bus.Connect();
        ASSERT_TRUE(connection.isConnected());
        // The name has to be owned before the player starts, so that the player's screensaver
        // calls on this bus reach screenSaver.
        ASSERT_TRUE(connection.registerService(u"org.freedesktop.ScreenSaver"_s));
        ASSERT_TRUE(
            connection.registerVirtualObject(u"/org/freedesktop/ScreenSaver"_s, &screenSaver));
        // An empty service name matches the signal from any sender, so announcements are caught
        // whatever unique name the player gets.
        ASSERT_TRUE(connection.connect({}, kPath, u"org.freedesktop.DBus.Properties"_s,
                                       u"PropertiesChanged"_s, &announced,
                                       SLOT(Changed(QString, QVariantMap, QStringList))));
        // The player is started on the private bus, never on the session bus of the machine
        // running the tests.
        player.SetEnvironment(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.Address());
    }

    // An invalid reply, such as before the player is on the bus or for an unknown property,
    // becomes a null QVariant, which reads as empty or false, so polling callers simply try again.
    QVariant Property(const QString& interface, const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << interface << name;
        const QDBusReply<QDBusVariant> reply = connection.call(get);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    QString Status() { return Property(kPlayer, u"PlaybackStatus"_s).toString(); }
    QVariantMap Metadata() {
        // Metadata comes as a dictionary of variants inside a QDBusArgument, so it has to be
        // demarshalled with qdbus_cast.
        return qdbus_cast<QVariantMap>(Property(kPlayer, u"Metadata"_s).value<QDBusArgument>());
    }
    // True only for a method return; an error reply or a timeout counts as failure.
    bool Call(const QString& method) {
        return connection.call(QDBusMessage::createMethodCall(kService, kPath, kPlayer, method))
                   .type() == QDBusMessage::ReplyMessage;
    }
    // The status answers, and the change to it was announced.
    bool WaitForStatus(const QString& status) {
        // The answer to Get and the last announced change must both agree, so a status that is
        // reached without any PropertiesChanged still fails.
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
        // For example, on=false gives "UnInhibit 7".
        const QString last = on ? QString(u"Inhibit"_s) : QString(u"UnInhibit %1"_s).arg(kCookie);
        // The order is checked only once the last call matches, so two Inhibits in a row anywhere
        // earlier fail this even when the screen ends in the right state.
        return QTest::qWaitFor(
                   [&] { return !screenSaver.calls.isEmpty() && screenSaver.calls.back() == last; },
                   kWaitMs) &&
               Alternating();
    }
    // Even indices must be Inhibit and odd ones UnInhibit: ["Inhibit", "UnInhibit 7", "Inhibit"]
    // passes, and ["Inhibit", "Inhibit"] fails at index 1. An empty list passes.
    bool Alternating() const {
        for (qsizetype i = 0; i < screenSaver.calls.size(); ++i) {
            if (screenSaver.calls[i].startsWith(u"Inhibit"_s) != (i % 2 == 0))
                return false;
        }
        return true;
    }
    std::string Log() const { return player.Log(); }

    // Members are built in this order and destroyed in reverse, so the player goes first and the
    // bus last.
    PrivateBus bus{u"desktop-controls-test"_s};
    // Unconnected until SetUp assigns the connection made on bus.
    QDBusConnection connection{QString()};
    StandInScreenSaver screenSaver;
    AnnouncedStatus announced;
    test::PlayerProgram player;
};

TEST_F(DesktopControlsProgramTest, MediaControlsDriveThePlayerAndTheScreenStaysOnOnlyWhilePlaying) {
    Desktop desktop;
    // The clip is written into the player's own home folder.
    const fs::path clip = player.Home() / "clip.mp4";
    ASSERT_EQ(QProcess::execute(u"ffmpeg"_s,
                                {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                 u"testsrc=size=160x120:rate=25"_s, u"-t"_s, u"60"_s, u"-c:v"_s,
                                 u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s,
                                 u"yuv420p"_s, QString::fromStdString(clip.string())}),
              0);
    // The same string is expected back as xesam:url, so it must be exactly what the player was
    // given.
    const QString url = u"file://"_s + QString::fromStdString(clip.string());
    ASSERT_TRUE(player.Start(url));

    ASSERT_TRUE(player.LogShows("state: 5", 90000)) << Log();
    ASSERT_TRUE(WaitForStatus(u"Playing"_s)) << Log();
    EXPECT_EQ(Property(u"org.mpris.MediaPlayer2"_s, u"Identity"_s).toString(), u"Norla"_s);
    EXPECT_EQ(Property(u"org.mpris.MediaPlayer2"_s, u"DesktopEntry"_s).toString(), u"norla"_s);
    EXPECT_FALSE(Property(u"org.mpris.MediaPlayer2"_s, u"HasTrackList"_s).toBool());
    QVariantMap metadata = Metadata();
    EXPECT_EQ(metadata.value(u"xesam:url"_s).toString(), url);
    EXPECT_EQ(metadata.value(u"xesam:title"_s).toString(), u"clip.mp4"_s);
    // SetPosition below must name this track id; the MPRIS standard ignores the call when the id
    // is not the current track.
    const QString track = metadata.value(u"mpris:trackid"_s).value<QDBusObjectPath>().path();
    EXPECT_TRUE(track.startsWith(u"/org/norla/track/"_s)) << track.toStdString();
    // Polled, so a CanSeek that turns true only later still passes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Property(kPlayer, u"CanSeek"_s).toBool(); }, kWaitMs));
    // MPRIS lengths are in microseconds: the 60 s clip gives 60,000,000, and up to a second either
    // way is accepted.
    EXPECT_NEAR(metadata.value(u"mpris:length"_s).toLongLong(), 60000000, 1000000);

    // The screen is kept on while the video plays, and let go when it pauses.
    ASSERT_TRUE(WaitForScreenKeptOn(true)) << screenSaver.calls.join(u", "_s).toStdString();

    ASSERT_TRUE(Call(u"PlayPause"_s));
    ASSERT_TRUE(WaitForStatus(u"Paused"_s)) << Log();
    EXPECT_TRUE(player.LogShows("state: 3", kWaitMs)) << Log();
    ASSERT_TRUE(WaitForScreenKeptOn(false)) << screenSaver.calls.join(u", "_s).toStdString();

    // A seek while paused moves the position the bus reports.
    QDBusMessage seek = QDBusMessage::createMethodCall(kService, kPath, kPlayer, u"SetPosition"_s);
    // The position is absolute and in microseconds: 30,000,000 is 30 s into the 60 s clip.
    seek << QVariant::fromValue(QDBusObjectPath(track)) << qlonglong{30000000};
    ASSERT_EQ(connection.call(seek).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Any reported position from 28 s to 32 s, bounds excluded, passes.
            return std::abs(Property(kPlayer, u"Position"_s).toLongLong() - 30000000) < 2000000;
        },
        kWaitMs))
        << Property(kPlayer, u"Position"_s).toLongLong();

    // The volume written on the bus is the player's volume.
    QDBusMessage setVolume = QDBusMessage::createMethodCall(
        kService, kPath, u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
    // Properties.Set takes its value as a variant, so the double is wrapped in QDBusVariant.
    setVolume << kPlayer << u"Volume"_s << QVariant::fromValue(QDBusVariant(0.4));
    ASSERT_EQ(connection.call(setVolume).type(), QDBusMessage::ReplyMessage);
    // A read-back of 0.39 to 0.41 passes; 0.38 would not.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(Property(kPlayer, u"Volume"_s).toDouble() - 0.4) < 0.011; },
        kWaitMs));

    ASSERT_TRUE(Call(u"Play"_s));
    ASSERT_TRUE(WaitForStatus(u"Playing"_s)) << Log();
    ASSERT_TRUE(WaitForScreenKeptOn(true)) << screenSaver.calls.join(u", "_s).toStdString();

    ASSERT_TRUE(Call(u"Stop"_s));
    ASSERT_TRUE(WaitForStatus(u"Stopped"_s)) << Log();
    ASSERT_TRUE(WaitForScreenKeptOn(false)) << screenSaver.calls.join(u", "_s).toStdString();
    metadata = Metadata();
    // After Stop the metadata no longer carries the address.
    EXPECT_FALSE(metadata.contains(u"xesam:url"_s));

    // Play after a stop replays the last address; Quit ends the player, which lets the screen
    // sleep again on its way out.
    ASSERT_TRUE(Call(u"Play"_s));
    ASSERT_TRUE(WaitForStatus(u"Playing"_s)) << Log();
    // The replayed address is the one given at start.
    EXPECT_EQ(Metadata().value(u"xesam:url"_s).toString(), url);
    ASSERT_TRUE(WaitForScreenKeptOn(true)) << screenSaver.calls.join(u", "_s).toStdString();
    // The reply to Quit is not asserted; the process ending is what is waited for.
    connection.call(
        QDBusMessage::createMethodCall(kService, kPath, u"org.mpris.MediaPlayer2"_s, u"Quit"_s));
    // The stand-in answers only while this loop runs.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return player.Process().state() == QProcess::NotRunning; }, kWaitMs))
        << Log();
    EXPECT_EQ(player.Process().exitCode(), 0);
    // Checked after the process has ended, so the final UnInhibit must already have reached
    // screenSaver while the wait above ran.
    EXPECT_TRUE(WaitForScreenKeptOn(false)) << screenSaver.calls.join(u", "_s).toStdString();
}

// Next and Previous step through the channels of the local list as the zapping keys do.
TEST_F(DesktopControlsProgramTest, NextAndPreviousStepThroughTheChannelList) {
    Desktop desktop;
    const fs::path clip = player.Home() / "clip.mp4";
    ASSERT_EQ(QProcess::execute(u"ffmpeg"_s,
                                {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                 u"testsrc=size=160x120:rate=25"_s, u"-t"_s, u"20"_s, u"-c:v"_s,
                                 u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s,
                                 u"yuv420p"_s, QString::fromStdString(clip.string())}),
              0);
    // The stored option ismytv is set to 1 before the start, together with the tv.txt written
    // next.
    player.WriteSettings("\"ismytv\"=dword:00000001\n");
    // A "TV" line followed by name,address lines. Both channels point at the same clip, so only
    // the status text can tell them apart.
    test::WriteFile(player.Home() / "tv.txt",
                    "TV\nOne,file://" + clip.string() + "\nTwo,file://" + clip.string() + "\n");
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << Log();

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // canGoNext must equal exactly [true]: one announcement, with no false before or after
            // it.
            return Property(kPlayer, u"CanGoNext"_s).toBool() &&
                   Property(kPlayer, u"CanGoPrevious"_s).toBool() &&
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
        // Only log written after this point counts, so an earlier "status: 1 One" cannot satisfy
        // the third step.
        const size_t from = Log().size();
        ASSERT_TRUE(Call(QString::fromUtf8(step.method)));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::string log = Log().substr(from);
                // The play line has to come after this step's status line, not merely appear
                // somewhere in the log.
                const size_t shown = log.find(std::string("status: ") + step.shown);
                return shown != std::string::npos &&
                       log.find("play: file://" + clip.string(), shown) != std::string::npos;
            },
            kWaitMs))
            << Log();
    }
    EXPECT_TRUE(WaitForStatus(u"Playing"_s)) << Log();
}

}  // namespace
}  // namespace norla

#include "DesktopControlsProgram_test.moc"
