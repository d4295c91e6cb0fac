// The playback floor: libmpv drawing into a native child window, loading stream A and then
// stream B; prints the median milliseconds to the first shown frame of A and of the zap to B.
// Given the player's engine configuration file, it also takes the options the player's engine
// sets (MpvEngine::Create) and observes the same properties, so that the difference to the
// player is the player's own work alone. With --hold it plays one stream for a number of seconds
// instead, after printing "playing" at its first frame, for the memory and processor floors.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <mpv/client.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchClock.h"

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

// The options MpvEngine::Create sets besides the window; keep in step with it.
constexpr const char* kPlayerOptions[] = {
    "keep-open=no",
    "force-window=yes",
    "terminal=no",
    "load-scripts=no",
    "load-stats-overlay=no",
    "load-osd-console=no",
    "load-auto-profiles=no",
    "input-vo-keyboard=no",
    "input-cursor=no",
    "cursor-autohide=no",
    "network-timeout=10",
    "audio-display=no",
    "demuxer-lavf-o=m3u8_hold_counters=6",
    "sub-auto=no",
    "audio-file-auto=no",
    "reset-on-next-file=pause,sid",
};

// The player's hardware decoding setting is on unless the user turns it off; the player sets it
// at run time, over the configuration file's value.
constexpr const char* kPlayerHwdec = "hwdec=auto-safe";

void SetOption(mpv_handle* mpv, const std::string& text) {
    const size_t equals = text.find('=');
    mpv_set_option_string(mpv, text.substr(0, equals).c_str(), text.substr(equals + 1).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const bool hold = argc > 1 && std::string(argv[1]) == "--hold";
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: bench_mpv_floor URL_A URL_B ROUNDS [PLAYER_CONFIG_FILE]\n"
                     "       bench_mpv_floor --hold SECONDS URL [PLAYER_CONFIG_FILE]\n");
        return 2;
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QWidget window;
    window.resize(764, 500);
    auto* video = new QWidget(&window);
    video->setAttribute(Qt::WA_NativeWindow);
    video->setGeometry(0, 0, 764, 500);
    window.show();
    bench::WaitFor([] { return false; }, 300);

    mpv_handle* mpv = mpv_create();
    int64_t wid = static_cast<int64_t>(video->winId());
    mpv_set_option(mpv, "wid", MPV_FORMAT_INT64, &wid);
    for (const char* option : {"idle=yes", "config=no", "vo=x11", "ao=null",
                               "input-default-bindings=no", "osc=no", "ytdl=no"}) {
        SetOption(mpv, option);
    }
    const bool playerOptions = argc > 4;
    if (playerOptions) {
        for (const char* option : kPlayerOptions)
            SetOption(mpv, option);
        SetOption(mpv, std::string("include=") + argv[4]);  // ends with the same outputs
        SetOption(mpv, kPlayerHwdec);
    }
    mpv_initialize(mpv);
    if (playerOptions) {
        mpv_observe_property(mpv, 0, "pause", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv, 0, "paused-for-cache", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv, 0, "cache-buffering-state", MPV_FORMAT_INT64);
        mpv_observe_property(mpv, 0, "dwidth", MPV_FORMAT_INT64);
        mpv_observe_property(mpv, 0, "dheight", MPV_FORMAT_INT64);
        mpv_observe_property(mpv, 0, "hwdec-current", MPV_FORMAT_STRING);
    }

    if (hold) {
        if (Load(mpv, argv[3]) < 0)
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
        QTimer::singleShot(std::atoi(argv[2]) * 1000, &app, &QCoreApplication::quit);
        QApplication::exec();
        mpv_set_wakeup_callback(mpv, nullptr, nullptr);
        mpv_terminate_destroy(mpv);
        return 0;
    }
    const int rounds = std::atoi(argv[3]);
    std::vector<double> plays;
    std::vector<double> zaps;
    for (int round = -bench::kWarmUpRounds; round < rounds; ++round) {
        const char* stop[] = {"stop", nullptr};
        mpv_command(mpv, stop);
        bench::WaitFor([] { return false; }, 200);
        const double play = Load(mpv, argv[1]);
        const double zap = Load(mpv, argv[2]);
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
    mpv_terminate_destroy(mpv);
    return 0;
}
