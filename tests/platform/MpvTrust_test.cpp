// What the engine will not do for a source: open its own internal protocols, read the user's
// own mpv set-up, or trust a certificate that nobody vouches for.
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "player/platform/qt/MpvEngine.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"

using namespace Qt::StringLiterals;

namespace norla::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kStopped = StateValue(EngineState::Stopped);
constexpr int32_t kOpening = StateValue(EngineState::Opening);
constexpr int32_t kPlaying = StateValue(EngineState::Playing);

const MpvEngine::Options kQuietOutputs = {{"ao", "null"}};

class Trust : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        media = new TempDir();
        ASSERT_TRUE(Ffmpeg(TestSignal(4) + " -f mpegts", *media / "clip.ts"));
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }
    // A new engine with these options in place of the fixture's.
    void Recreate(MpvEngine::Options options) {
        engine.reset();
        listener.states.clear();
        engine = std::make_unique<MpvEngine>(std::move(options));
        ASSERT_TRUE(engine->Create(area->winId(), 0, 0, 320, 240, &listener));
    }

    static TempDir* media;
};

TempDir* Trust::media = nullptr;

TEST_F(Trust, EngineProtocolsAndRelativePathsFailLikeADeadSource) {
    TempDir logFolder;
    const std::string logPath = (logFolder / "norla.log").string();
    setenv("NORLA_LOG", logPath.c_str(), 1);
    const std::string clip = (*media / "clip.ts").string();
    // Each of these would play the clip, a test picture or a descriptor if the engine took it.
    const std::vector<std::string> refused = {"edl://" + clip,
                                              "av://lavfi:testsrc",
                                              "fd://0",
                                              "memory://abc",
                                              "slice://0-100000@" + clip,
                                              "lavf://" + clip,
                                              "clip.ts",
                                              "-",
                                              "http://h/a\nb"};
    for (const std::string& address : refused) {
        listener.states.clear();
        ASSERT_EQ(engine->OpenA(address), 0) << address;
        ASSERT_TRUE(WaitForState(kStopped, 5000)) << address;
        EXPECT_EQ(listener.states, (std::vector<int32_t>{kOpening, kStopped})) << address;
    }
    EXPECT_EQ(listener.opened, 0);

    // A refused open ends what played, as any open replaces it.
    ASSERT_EQ(engine->OpenA(clip), 0);
    ASSERT_TRUE(WaitForState(kPlaying, 15000));
    ASSERT_EQ(engine->OpenA("fd://0"), 0);
    ASSERT_TRUE(WaitForState(kStopped, 5000));
    EXPECT_EQ(engine->GetPosition(), 0);
    unsetenv("NORLA_LOG");

    const std::string log = ReadFile(logPath);
    EXPECT_NE(log.find("engine: refused edl://"), std::string::npos) << log;
    EXPECT_NE(log.find("engine: refused http://h/a?b\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("engine: OpenA edl"), std::string::npos) << log;
    EXPECT_EQ(log.find("engine: OpenA fd"), std::string::npos) << log;
}

// The user's own mpv folder holds a configuration and a script; the player's engine reads
// neither, and the options that would make it read or run them stay off.
TEST(MpvTrustOptions, TheUsersOwnMpvSetUpAndOutsideProgramsStayOff) {
    TempDir home;
    fs::create_directories(home / "scripts");
    WriteFile(home / "mpv.conf", "mute=yes\nvolume=7\n");
    WriteFile(home / "scripts/probe.lua",
              "io.open('" + (home / "ran").string() + "', 'w'):write('x')\n");
    const char* oldHome = std::getenv("MPV_HOME");
    const std::string keep = oldHome != nullptr ? oldHome : "";
    setenv("MPV_HOME", home.Path().c_str(), 1);
    QWidget area;
    area.setGeometry(40, 40, 160, 120);
    area.show();
    RecordingListener listener;
    MpvEngine engine(kQuietOutputs);
    const bool created = engine.Create(area.winId(), 0, 0, 160, 120, &listener);
    if (oldHome != nullptr)
        setenv("MPV_HOME", keep.c_str(), 1);
    else
        unsetenv("MPV_HOME");
    ASSERT_TRUE(created);

    EXPECT_EQ(engine.ReadOption("ytdl"), "no");
    EXPECT_EQ(engine.ReadOption("load-scripts"), "no");
    EXPECT_EQ(engine.ReadOption("config"), "no");
    EXPECT_EQ(engine.ReadOption("resume-playback"), "no");
    EXPECT_EQ(engine.ReadOption("tls-verify"), "yes");
    EXPECT_EQ(engine.ReadOption("tls-ca-file"), "/etc/ssl/certs/ca-certificates.crt");
    EXPECT_EQ(engine.ReadOption("mute"), "no");
    EXPECT_NE(engine.ReadOption("volume").rfind("7.", 0), 0u);
    QTest::qWait(500);
    EXPECT_FALSE(fs::exists(home / "ran"));
}

// The run folder's configuration file is the user's to tune playback, read before the engine's
// own options so that none of the safety ones can be undone by it, and only when nobody else can
// have written it. ffmpeg's reconnect options join the file's own, with the engine's values.
struct ConfigFileCase {
    const char* name;
    fs::perms folder;
    bool read;
};

class RunFolderConfig : public testing::TestWithParam<ConfigFileCase> {};

TEST_P(RunFolderConfig, IsReadOnlyWhenPrivateAndNeverOverTheSafetyOptions) {
    TempDir run;
    WriteFile(run / "mpv.conf",
              "volume=7\ntls-verify=no\nytdl=yes\nload-scripts=yes\nvo=x11\nosd-level=3\n"
              "stream-lavf-o=user_option=1,reconnect=0\n");
    fs::permissions(run.Path(), GetParam().folder, fs::perm_options::replace);
    QWidget area;
    area.setGeometry(40, 40, 160, 120);
    area.show();
    RecordingListener listener;
    MpvEngine engine(kQuietOutputs);
    engine.SetConfigFile(run / "mpv.conf");
    ASSERT_TRUE(engine.Create(area.winId(), 0, 0, 160, 120, &listener));
    EXPECT_EQ(engine.ReadOption("volume").rfind("7.", 0) == 0, GetParam().read);
    EXPECT_EQ(engine.ReadOption("tls-verify"), "yes");
    EXPECT_EQ(engine.ReadOption("ytdl"), "no");
    EXPECT_EQ(engine.ReadOption("load-scripts"), "no");
    EXPECT_EQ(engine.ReadOption("vo"), "libmpv");
    EXPECT_EQ(engine.ReadOption("osd-level"), "0");
    const std::string reconnects =
        "reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,"
        "reconnect_on_http_error=5xx,reconnect_delay_max=0";
    EXPECT_EQ(engine.ReadOption("stream-lavf-o"),
              (GetParam().read ? "user_option=1," : "") + reconnects);
    EXPECT_EQ(engine.ReadOption("demuxer-lavf-o"), "m3u8_hold_counters=6," + reconnects);
    // ffmpeg tries a silent server twice: each try gets half the engine's time-out.
    EXPECT_EQ(engine.ReadOption("network-timeout"), "5.000000");
    fs::permissions(run.Path(), fs::perms::owner_all, fs::perm_options::replace);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RunFolderConfig,
    testing::Values(
        ConfigFileCase{"Private", fs::perms::owner_all, true},
        ConfigFileCase{"ReadableByAll",
                       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec,
                       true},
        ConfigFileCase{"WritableByOthers", fs::perms::all, false},
        ConfigFileCase{"WritableByTheGroup", fs::perms::owner_all | fs::perms::group_all, false}),
    [](const testing::TestParamInfo<ConfigFileCase>& info) {
        return std::string(info.param.name);
    });

// An HTTPS server on loopback (openssl s_server) with a self-signed certificate for 127.0.0.1,
// serving the files of its folder.
class SelfSignedServer {
  public:
    explicit SelfSignedServer(const fs::path& file) {
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            (site / "key.pem").string() + "' -out '" + Certificate() + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return;
        fs::copy_file(file, site / file.filename());
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return;
        port_ = probe.serverPort();
        probe.close();
        server_.setWorkingDirectory(QString::fromStdString(site.Path().string()));
        server_.start(u"openssl"_s, {u"s_server"_s, u"-quiet"_s, u"-WWW"_s, u"-accept"_s,
                                     QStringLiteral("127.0.0.1:%1").arg(port_), u"-cert"_s,
                                     QString::fromStdString(Certificate()), u"-key"_s,
                                     QString::fromStdString((site / "key.pem").string())});
        ready_ = server_.waitForStarted() &&
                 QTest::qWaitFor(
                     [&] {
                         QTcpSocket socket;
                         socket.connectToHost(QHostAddress::LocalHost, port_);
                         return socket.waitForConnected(200);
                     },
                     10000);
    }
    ~SelfSignedServer() {
        server_.kill();
        server_.waitForFinished(5000);
    }
    bool Ready() const { return ready_; }
    std::string Certificate() const { return (site / "cert.pem").string(); }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    TempDir site;
    QProcess server_;
    quint16 port_ = 0;
    bool ready_ = false;
};

// An HTTPS stream whose certificate is self-signed fails like a source that cannot be read;
// the same stream plays once the engine is told to trust that certificate.
TEST_F(Trust, AStreamWithASelfSignedCertificateFails) {
    SelfSignedServer server(*media / "clip.ts");
    ASSERT_TRUE(server.Ready());
    const std::string url = server.Url("/clip.ts");

    ASSERT_EQ(engine->OpenA(url), 0);
    ASSERT_TRUE(WaitForState(kStopped, 15000));
    EXPECT_EQ(listener.opened, 0);
    EXPECT_FALSE(listener.Reached(kPlaying));

    MpvEngine::Options trusting = kQuietOutputs;
    trusting.emplace_back("tls-ca-file", server.Certificate());
    Recreate(trusting);
    ASSERT_EQ(engine->OpenA(url), 0);
    EXPECT_TRUE(WaitForState(kPlaying, 15000));
    engine->Close();
}

// A playlist from a good host does not vouch for the pieces it names on another host.
TEST_F(Trust, APlaylistPieceOnASelfSignedHostFails) {
    SelfSignedServer pieces(*media / "clip.ts");
    ASSERT_TRUE(pieces.Ready());
    FixtureServer playlist;
    playlist.Reply("/list.m3u8",
                   "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n"
                   "#EXTINF:4.0,\n" +
                       pieces.Url("/clip.ts") + "\n#EXT-X-ENDLIST\n",
                   "application/vnd.apple.mpegurl");

    ASSERT_EQ(engine->OpenA(playlist.Url("/list.m3u8")), 0);
    ASSERT_TRUE(WaitForState(kStopped, 15000));
    EXPECT_FALSE(listener.Reached(kPlaying));
    ASSERT_GE(playlist.RequestCount(), 1u);

    MpvEngine::Options trusting = kQuietOutputs;
    trusting.emplace_back("tls-ca-file", pieces.Certificate());
    Recreate(trusting);
    ASSERT_EQ(engine->OpenA(playlist.Url("/list.m3u8")), 0);
    EXPECT_TRUE(WaitForState(kPlaying, 15000));
    engine->Close();
}

}  // namespace
}  // namespace norla::test
