// The picture on the desktops people run: X11 with Qt's default scene backend over Mesa's GLX,
// X11 with the software scene backend, X11 without OpenGL for the video (mpv's software
// renderer), a screen with a pixel ratio of 2, and a Wayland session under weston's headless
// backend. Each plays a file and a loopback stream, zaps between them, goes full screen and back,
// and shows a picture that is not black. The player is driven through its command line (the
// one-player hand-over) and MPRIS, which reach it on Wayland as on X11; the picture is read from
// its log, where the video widget reports how bright the frames it drew were.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/EngineHarness.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/program/PlayerProgram.h"

using namespace Qt::StringLiterals;

namespace norla::test {
namespace {

namespace fs = std::filesystem;

const QString kService = u"org.mpris.MediaPlayer2.norla"_s;
const QString kPath = u"/org/mpris/MediaPlayer2"_s;
const QString kRoot = u"org.mpris.MediaPlayer2"_s;
constexpr int kWaitMs = 30000;
constexpr int kZaps = 20;
// The test picture's centre is coloured; a black widget reads 0.
constexpr int kSomePicture = 20;

// A headless Wayland compositor with its socket in a folder of its own.
class Weston {
  public:
    Weston() {
        fs::permissions(runtime_.Path(), fs::perms::owner_all, fs::perm_options::replace);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, QString::fromStdString(runtime_.Path().string()));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(u"weston"_s, {u"--backend=headless-backend.so"_s, u"--socket=norla-test"_s,
                                     u"--width=1280"_s, u"--height=1024"_s, u"--idle-time=0"_s});
        process_.waitForStarted();
        socket_ = runtime_.Path() / "norla-test";
        ready_ = QTest::qWaitFor([&] { return fs::exists(socket_); }, 10000);
    }
    ~Weston() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    bool Ready() const { return ready_; }
    // An absolute socket path: the player keeps a runtime folder of its own.
    QString Display() const { return QString::fromStdString(socket_.string()); }

  private:
    TempDir runtime_;
    QProcess process_;
    fs::path socket_;
    bool ready_ = false;
};

struct DesktopCase {
    const char* name;
    bool wayland;
    const char* quickBackend;  // empty: Qt's default
    const char* video;         // NORLA_VIDEO, empty for the default
    const char* scale;         // QT_SCALE_FACTOR, empty for 1
    const char* renderer;      // what the log names
};

std::ostream& operator<<(std::ostream& out, const DesktopCase& c) {
    return out << c.name;
}

struct FrameReport {
    int pixelWidth = 0;
    int widgetWidth = 0;
    int brightest = -1;
    std::string renderer;
};

// Every "video: frames" line of the log, in order.
std::vector<FrameReport> FrameReports(const std::string& log) {
    static const QRegularExpression line(
        u"video: frames (\\d+)x\\d+ widget (\\d+)x\\d+ brightest (\\d+) (\\w+)"_s);
    std::vector<FrameReport> reports;
    auto match = line.globalMatch(QString::fromStdString(log));
    while (match.hasNext()) {
        const auto m = match.next();
        reports.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                           m.captured(4).toStdString()});
    }
    return reports;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class DesktopsProgramTest : public testing::TestWithParam<DesktopCase> {
  protected:
    static void SetUpTestSuite() {
        media = new TempDir();
        ASSERT_TRUE(Ffmpeg(TestSignal(60), *media / "clip.mp4"));
        ASSERT_TRUE(Ffmpeg(TestSignal(60) + " -f mpegts", *media / "live.ts"));
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }

    // A new report once the frames drawn after `before` reports are in.
    bool WaitForFrames(size_t before, FrameReport& report) {
        const bool seen =
            QTest::qWaitFor([&] { return FrameReports(player.Log()).size() > before; }, kWaitMs);
        if (seen)
            report = FrameReports(player.Log()).back();
        return seen;
    }
    QVariant RootProperty(const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << kRoot << name;
        const QDBusReply<QDBusVariant> reply = connection.call(get);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    bool SetFullscreen(bool on) {
        QDBusMessage set = QDBusMessage::createMethodCall(
            kService, kPath, u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
        set << kRoot << u"Fullscreen"_s << QVariant::fromValue(QDBusVariant(on));
        return connection.call(set).type() == QDBusMessage::ReplyMessage;
    }

    static TempDir* media;
    PrivateBus bus{u"desktops-test"_s};
    QDBusConnection connection{QString()};
    PlayerProgram player;
};

TempDir* DesktopsProgramTest::media = nullptr;

TEST_P(DesktopsProgramTest, PlaysZapsGoesFullScreenAndBackWithAPicture) {
    const DesktopCase& desktop = GetParam();
    std::unique_ptr<Weston> weston;
    if (desktop.wayland) {
        weston = std::make_unique<Weston>();
        ASSERT_TRUE(weston->Ready()) << "weston did not start";
        player.SetEnvironment(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        player.SetEnvironment(u"WAYLAND_DISPLAY"_s, weston->Display());
    }
    if (*desktop.quickBackend != '\0')
        player.SetEnvironment(u"QT_QUICK_BACKEND"_s, QString::fromUtf8(desktop.quickBackend));
    if (*desktop.video != '\0')
        player.SetEnvironment(u"NORLA_VIDEO"_s, QString::fromUtf8(desktop.video));
    if (*desktop.scale != '\0')
        player.SetEnvironment(u"QT_SCALE_FACTOR"_s, QString::fromUtf8(desktop.scale));
    ASSERT_FALSE(bus.Address().isEmpty());
    connection = bus.Connect();
    ASSERT_TRUE(connection.isConnected());
    player.SetEnvironment(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.Address());
    FixtureServer server;
    const std::string ts = ReadFile(*media / "live.ts");
    server.On("GET", "/live.ts", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(ts, "video/mp2t");
    });
    const std::string file = (*media / "clip.mp4").string();
    const std::string stream = server.Url("/live.ts");
    player.WriteSettings();

    // A file on the command line plays and shows.
    ASSERT_TRUE(player.Start({}, {QString::fromStdString(file)}));
    ASSERT_TRUE(player.LogShows("state: 5", kWaitMs)) << player.Log();
    FrameReport report;
    ASSERT_TRUE(WaitForFrames(0, report)) << player.Log();
    EXPECT_GT(report.brightest, kSomePicture);
    EXPECT_EQ(report.renderer, desktop.renderer);
    if (*desktop.scale != '\0')
        EXPECT_EQ(report.pixelWidth, report.widgetWidth * 2);  // full resolution
    else
        EXPECT_EQ(report.pixelWidth, report.widgetWidth);

    // Zaps between the file and the stream through the one-player hand-over.
    size_t reportsBeforeLastZap = 0;
    for (int zap = 0; zap < kZaps; ++zap) {
        const std::string& next = zap % 2 == 0 ? stream : file;
        reportsBeforeLastZap = FrameReports(player.Log()).size();
        const size_t playing = Count(player.Log(), "state: 5");
        ASSERT_EQ(player.StartAgain({QString::fromStdString(next)}), 0) << "zap " << zap;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Count(player.Log(), "state: 5") > playing; }, kWaitMs))
            << "zap " << zap << "\n"
            << player.Log();
    }
    ASSERT_TRUE(WaitForFrames(reportsBeforeLastZap, report)) << player.Log();
    EXPECT_GT(report.brightest, kSomePicture);

    // Full screen and back: the media goes on (no new open), a picture shows at each size.
    const size_t opens = Count(player.Log(), "engine: OpenA");
    size_t reports = FrameReports(player.Log()).size();
    ASSERT_TRUE(SetFullscreen(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return RootProperty(u"Fullscreen"_s).toBool(); }, kWaitMs));
    ASSERT_TRUE(WaitForFrames(reports, report)) << player.Log();
    EXPECT_GT(report.brightest, kSomePicture);
    reports = FrameReports(player.Log()).size();
    ASSERT_TRUE(SetFullscreen(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !RootProperty(u"Fullscreen"_s).toBool(); }, kWaitMs));
    ASSERT_TRUE(WaitForFrames(reports, report)) << player.Log();
    EXPECT_GT(report.brightest, kSomePicture);
    EXPECT_EQ(Count(player.Log(), "engine: OpenA"), opens);

    // Alive to the end, and it ends cleanly when asked.
    EXPECT_EQ(player.Process().state(), QProcess::Running);
    ASSERT_EQ(
        connection.call(QDBusMessage::createMethodCall(kService, kPath, kRoot, u"Quit"_s)).type(),
        QDBusMessage::ReplyMessage);
    ASSERT_TRUE(player.Process().waitForFinished(kWaitMs));
    EXPECT_EQ(player.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.Process().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopsProgramTest,
    testing::Values(DesktopCase{"X11OpenGl", false, "", "", "", "opengl"},
                    DesktopCase{"X11SoftwareScene", false, "software", "", "", "opengl"},
                    DesktopCase{"X11NoOpenGl", false, "software", "software", "", "software"},
                    DesktopCase{"X11PixelRatioTwo", false, "", "", "2", "opengl"},
                    DesktopCase{"Wayland", true, "", "", "", "opengl"}),
    [](const testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norla::test
