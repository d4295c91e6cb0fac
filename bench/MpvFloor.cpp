// The playback floor: libmpv drawing into a native child window, loading stream A and then
// stream B; prints the median milliseconds to the first shown frame of A and of the zap to B.
#include <QApplication>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_mpv_floor URL_A URL_B ROUNDS\n");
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
        const std::string text(option);
        const size_t equals = text.find('=');
        mpv_set_option_string(mpv, text.substr(0, equals).c_str(), text.substr(equals + 1).c_str());
    }
    mpv_initialize(mpv);

    const int rounds = std::atoi(argv[3]);
    std::vector<double> plays;
    std::vector<double> zaps;
    for (int round = 0; round < rounds; ++round) {
        const char* stop[] = {"stop", nullptr};
        mpv_command(mpv, stop);
        bench::WaitFor([] { return false; }, 200);
        plays.push_back(Load(mpv, argv[1]));
        zaps.push_back(Load(mpv, argv[2]));
    }
    std::printf("play %.1f zap %.1f\n", bench::Median(plays), bench::Median(zaps));
    std::fflush(stdout);
    mpv_terminate_destroy(mpv);
    return 0;
}
