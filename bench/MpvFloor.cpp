// The playback floor: libmpv loading stream A and then stream B; prints the median milliseconds
// to the first shown frame of A and of the zap to B. It draws either the player's way ("render":
// mpv's render API into a QOpenGLWidget of a plain Qt window, vo=libmpv) or into a native child
// window of its own ("x11": vo=x11, the player's way until the render API), the anchor that shows
// what the change of drawing costs. Given the player's engine configuration file, it also takes
// the options the player's engine sets (MpvEngine::Create) and observes the same properties, so
// that the difference to the player is the player's own work alone. With --hold it plays one
// stream for a number of seconds instead, after printing "playing" at its first frame, for the
// memory and processor floors.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <mpv/client.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/RenderFloor.h"

namespace {

bool restarted = false;

void Drain(mpv_handle* mpv) {
    while (true) {
        mpv_event* event = mpv_wait_event(mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        if (event->event_id == MPV_EVENT_PLAYBACK_RESTART)
            restarted = true;
    }
}

double Load(mpv_handle* mpv, const std::string& url) {
    restarted = false;
    const char* command[] = {"loadfile", url.c_str(), nullptr};
    QElapsedTimer timer;
    timer.start();
    mpv_command(mpv, command);
    if (bench::WaitFor([&] {
            Drain(mpv);
            return restarted;
        }) < 0)
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The options MpvEngine::Create sets besides the picture; keep in step with it. The player turns
// force-window on once its picture widget can draw; the x11 floor sets it from the start, as the
// player did.
constexpr const char* kPlayerOptions[] = {
    "keep-open=no",
    "osd-level=0",
    "terminal=no",
    "load-scripts=no",
    "load-stats-overlay=no",
    "load-osd-console=no",
    "load-auto-profiles=no",
    "resume-playback=no",
    "tls-verify=yes",
    "input-vo-keyboard=no",
    "input-cursor=no",
    "cursor-autohide=no",
    "network-timeout=5",
    "demuxer-lavf-o=m3u8_hold_counters=6",
    "audio-display=no",
    "sub-auto=no",
    "audio-file-auto=no",
    "audio-fallback-to-null=yes",
    "reset-on-next-file=pause,sid",
};
// Appended to the lists once mpv runs, as the player's engine appends them.
constexpr const char* kPlayerListItems[][2] = {
    {"stream-lavf-o", "reconnect=1"},
    {"stream-lavf-o", "reconnect_streamed=1"},
    {"stream-lavf-o", "reconnect_on_network_error=1"},
    {"stream-lavf-o", "reconnect_on_http_error=5xx"},
    {"stream-lavf-o", "reconnect_delay_max=0"},
    {"demuxer-lavf-o", "reconnect=1"},
    {"demuxer-lavf-o", "reconnect_streamed=1"},
    {"demuxer-lavf-o", "reconnect_on_network_error=1"},
    {"demuxer-lavf-o", "reconnect_on_http_error=5xx"},
    {"demuxer-lavf-o", "reconnect_delay_max=0"},
};
constexpr const char* kSystemCaFile = "/etc/ssl/certs/ca-certificates.crt";

// The player's hardware decoding setting is on unless the user turns it off; the player sets it
// at run time, over the configuration file's value.
constexpr const char* kPlayerHwdec = "hwdec=auto-safe";
// So is its picture enhancement, which is mpv's debanding; on a display without a graphics
// processor (llvmpipe) it is most of the processor time spent on a 720p picture.
constexpr const char* kPlayerEnhancement = "deband=yes";

constexpr int kWidth = 764;
constexpr int kHeight = 500;

void SetOption(mpv_handle* mpv, const std::string& text) {
    const size_t equals = text.find('=');
    mpv_set_option_string(mpv, text.substr(0, equals).c_str(), text.substr(equals + 1).c_str());
}

// Options in the player's order: its configuration file first, the picture's output last.
mpv_handle* CreateMpv(bool render, const char* playerConfig, QWidget* video) {
    mpv_handle* mpv = mpv_create();
    if (playerConfig != nullptr)
        SetOption(mpv, std::string("include=") + playerConfig);
    for (const char* option :
         {"idle=yes", "config=no", "ao=null", "input-default-bindings=no", "osc=no", "ytdl=no"}) {
        SetOption(mpv, option);
    }
    if (playerConfig != nullptr) {
        for (const char* option : kPlayerOptions)
            SetOption(mpv, option);
        SetOption(mpv, render ? "force-window=no" : "force-window=yes");
        if (std::filesystem::exists(kSystemCaFile))
            SetOption(mpv, std::string("tls-ca-file=") + kSystemCaFile);
        SetOption(mpv, kPlayerHwdec);
        SetOption(mpv, kPlayerEnhancement);
    }
    if (render) {
        SetOption(mpv, "vo=libmpv");
    } else {
        int64_t wid = static_cast<int64_t>(video->winId());
        mpv_set_option(mpv, "wid", MPV_FORMAT_INT64, &wid);
        SetOption(mpv, "vo=x11");
    }
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        return nullptr;
    }
    if (playerConfig != nullptr) {
        for (const auto& [list, item] : kPlayerListItems) {
            const char* command[] = {"change-list", list, "append", item, nullptr};
            mpv_command(mpv, command);
        }
        mpv_observe_property(mpv, 0, "pause", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv, 0, "paused-for-cache", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv, 0, "cache-buffering-state", MPV_FORMAT_INT64);
        mpv_observe_property(mpv, 0, "dwidth", MPV_FORMAT_INT64);
        mpv_observe_property(mpv, 0, "dheight", MPV_FORMAT_INT64);
        mpv_observe_property(mpv, 0, "hwdec-current", MPV_FORMAT_STRING);
    }
    return mpv;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "";
    const bool render = output == "render";
    const bool hold = argc > 2 && std::string(argv[2]) == "--hold";
    if (argc < 5 || (!render && output != "x11")) {
        std::fprintf(stderr,
                     "usage: bench_mpv_floor render|x11 URL_A URL_B ROUNDS [PLAYER_CONFIG_FILE]\n"
                     "       bench_mpv_floor render|x11 --hold SECONDS URL [PLAYER_CONFIG_FILE]\n");
        return 2;
    }
    const char* playerConfig = argc > 5 ? argv[5] : nullptr;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QWidget window;
    window.resize(kWidth, kHeight);
    mpv_handle* mpv = nullptr;
    if (render) {
        // Made before the window shows, as the player does: the window is then an OpenGL one
        // from the start.
        auto* video = new bench::RenderFloor(&window);
        video->setGeometry(0, 0, kWidth, kHeight);
        mpv = CreateMpv(true, playerConfig, video);
        if (mpv == nullptr)
            return 1;
        video->Attach(mpv);
        window.show();
        if (bench::WaitFor([video] { return video->Ready(); }, 5000) < 0) {
            std::fprintf(stderr, "no render context\n");
            return 1;
        }
        if (playerConfig != nullptr)
            mpv_set_property_string(mpv, "force-window", "yes");
    } else {
        auto* video = new QWidget(&window);
        video->setAttribute(Qt::WA_NativeWindow);
        video->setGeometry(0, 0, kWidth, kHeight);
        window.show();
        mpv = CreateMpv(false, playerConfig, video);
        if (mpv == nullptr)
            return 1;
    }
    bench::WaitFor([] { return false; }, 300);
    // mpv's handle may not end while a render context exists.
    const auto end = [&] {
        if (auto* video = window.findChild<bench::RenderFloor*>())
            video->Release();
        mpv_terminate_destroy(mpv);
    };

    if (hold) {
        if (Load(mpv, argv[4]) < 0)
            return 1;
        std::printf("playing\n");
        std::fflush(stdout);
        // Idle in the event loop as a player does, draining mpv's events when it wakes us.
        mpv_set_wakeup_callback(
            mpv,
            [](void* handle) {
                QMetaObject::invokeMethod(
                    qApp, [handle] { Drain(static_cast<mpv_handle*>(handle)); },
                    Qt::QueuedConnection);
            },
            mpv);
        QTimer::singleShot(std::atoi(argv[3]) * 1000, &app, &QCoreApplication::quit);
        QApplication::exec();
        mpv_set_wakeup_callback(mpv, nullptr, nullptr);
        end();
        return 0;
    }
    const int rounds = std::atoi(argv[4]);
    std::vector<double> plays;
    std::vector<double> zaps;
    for (int round = -bench::kWarmUpRounds; round < rounds; ++round) {
        const char* stop[] = {"stop", nullptr};
        mpv_command(mpv, stop);
        bench::WaitFor([] { return false; }, 200);
        const double play = Load(mpv, argv[2]);
        const double zap = Load(mpv, argv[3]);
        bench::PrintWarmUp(round, play, zap);
        if (round >= 0) {
            plays.push_back(play);
            zaps.push_back(zap);
        }
    }
    std::printf("play %.1f zap %.1f\n", bench::Median(plays), bench::Median(zaps));
    bench::PrintRounds("play", plays);
    bench::PrintRounds("zap", zaps);
    std::fflush(stdout);
    end();
    return 0;
}
