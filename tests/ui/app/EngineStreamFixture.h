#pragma once
// The player's engine and playback status together on real streams served over loopback HTTP,
// wired as the player wires them: the fixtures of the engine stream tests.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "player/platform/qt/MpvEngine.h"
#include "player/platform/qt/QtText.h"
#include "player/playback/PlayRequests.h"
#include "player/playback/PlaybackController.h"
#include "player/ui/window/MainWindow.h"
#include "player/ui/window/MainWindowView.h"
#include "tests/support/Fakes.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/PlaybackFakes.h"
#include "tests/support/TempDir.h"

namespace norla {

// An HLS stream of `seconds` seconds in one-second segments, served from `folder`.
inline void ServeHls(test::FixtureServer& server, const test::TempDir& folder, int seconds) {
    using namespace Qt::StringLiterals;
    const QString playlist = QString::fromStdString((folder / "stream.m3u8").string());
    ASSERT_EQ(QProcess::execute(u"ffmpeg"_s, {u"-loglevel"_s,
                                              u"error"_s,
                                              u"-y"_s,
                                              u"-f"_s,
                                              u"lavfi"_s,
                                              u"-i"_s,
                                              u"testsrc=size=320x240:rate=25"_s,
                                              u"-t"_s,
                                              QString::number(seconds),
                                              u"-c:v"_s,
                                              u"libx264"_s,
                                              u"-g"_s,
                                              u"25"_s,
                                              u"-pix_fmt"_s,
                                              u"yuv420p"_s,
                                              u"-f"_s,
                                              u"hls"_s,
                                              u"-hls_time"_s,
                                              u"1"_s,
                                              u"-hls_playlist_type"_s,
                                              u"vod"_s,
                                              playlist}),
              0);
    const std::filesystem::path root = folder.Path();
    server.On("GET", "/hls/(.+)",
              [root](const httplib::Request& request, httplib::Response& response) {
                  const std::filesystem::path file =
                      root / std::filesystem::path(request.matches[1].str()).filename();
                  if (!std::filesystem::exists(file)) {
                      response.status = 404;
                      return;
                  }
                  response.set_content(test::ReadFile(file), file.extension() == ".m3u8"
                                                                 ? "application/vnd.apple.mpegurl"
                                                                 : "video/mp2t");
              });
}

// The window's view, keeping every status text shown.
class StatusRecordingView : public MainWindowView {
  public:
    using MainWindowView::MainWindowView;
    void SetStatusText(std::string_view text) override {
        statuses.emplace_back(text);
        MainWindowView::SetStatusText(text);
    }
    bool Showed(std::string_view text) const {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }
    std::vector<std::string> statuses;
};

// The main window, the real engine and the playback controller that takes its events, wired as
// the player wires them. No picture is looked at, so no video output: one less X client to tear
// down.
class EngineStreamTest : public testing::Test {
  protected:
    EngineStreamTest() { window.show(); }
    ~EngineStreamTest() override { engine.Destroy(); }

    bool CreateEngine() {
        QWidget* area = window.PlayerArea();
        return engine.CreateInPlayerArea(static_cast<NativeWindow>(area->winId()), area->width(),
                                         area->height(), &listener, "");
    }

    MainWindow window;
    StatusRecordingView view{window};
    MainTimerPort timers{window.Timers()};
    MpvEngine mpv{MpvEngine::Options{{"ao", "null"}, {"vo", "null"}}};
    PlayerEngine engine{&mpv};
    PlayRecord record;
    std::string lastAddress;
    PlaybackController controller{engine, view, timers, record, lastAddress};
    PlaybackController* pointer = &controller;
    test::ControllerListener listener{pointer};
};

// The player's engine, playback status and play requests over loopback, wired as the player
// wires them, with a channel of two sources.
class FailoverTest : public EngineStreamTest {
  protected:
    void SetUp() override {
        ServeHls(server, folder, 20);
        PlayRequestPorts ports{controller, dialogs, {}, {}, {}, {}, {}, {}};
        ports.stop = [this] { controller.Stop(); };
        ports.open = [this] { controller.OpenResolved(); };
        requests = std::make_unique<PlayRequests>(record, lastAddress, std::move(ports));
        PlaybackHooks hooks;
        hooks.playSource = [this](const std::string& address) { requests->PlaySource(address); };
        hooks.requestPending = [this] { return requests->Pending(); };
        hooks.beginRequest = [this] { requests->Begin(); };
        hooks.markPlayFailed = [this] { ++failures; };
        controller.SetHooks(std::move(hooks));
        controller.SetSources([this]() -> const std::vector<SourceEntry>& { return sources; });
        ASSERT_TRUE(CreateEngine());
    }
    // The engine goes while the play requests its events reach still exist.
    void TearDown() override { engine.Destroy(); }

    // Milliseconds from the click on the channel to the backup's first frame; -1 when it
    // never plays within `limitMs`.
    qint64 ClickUntilBackupPlays(const std::string& first, int limitMs) {
        sources = {{1, first, "源1"}, {2, backup, "源2"}};
        controller.ResetSourceNumber();
        QElapsedTimer clock;
        clock.start();
        controller.SwitchSource(1);
        const bool played = QTest::qWaitFor(
            [&] {
                return record.address == backup &&
                       engine.GetState() == StateValue(EngineState::Playing);
            },
            limitMs);
        return played ? clock.elapsed() : -1;
    }

    test::TempDir folder;
    test::FixtureServer server;
    const std::string backup = server.Url("/hls/stream.m3u8");
    test::FakeDialogs dialogs;
    std::unique_ptr<PlayRequests> requests;
    std::vector<SourceEntry> sources;
    int failures = 0;
};

}  // namespace norla
