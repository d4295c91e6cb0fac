#pragma once
// Timing helpers shared by the benchmark programs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// Runs the event loop until `done` holds, checking it every millisecond; milliseconds taken, or
// -1 after `limitMs`. The loop sleeps between checks: a busy wait would take a processor from
// the threads being timed on a small machine.
inline double WaitFor(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    bool finished = done();
    if (!finished) {
        QEventLoop loop;
        QTimer check;
        check.setTimerType(Qt::PreciseTimer);
        QObject::connect(&check, &QTimer::timeout, [&] {
            finished = done();
            if (finished || timer.elapsed() > limitMs)
                loop.quit();
        });
        check.start(1);
        loop.exec();
    }
    return finished ? static_cast<double>(timer.nsecsElapsed()) / 1e6 : -1;
}

inline double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Rounds of play and zap run before the counted ones, the same in the player and its floors:
// the first two plays of a stream after a program's start are slow in both, by up to twice the
// later ones (mpv's and the loopback server's first reads), and a median of few rounds would
// land on them.
inline constexpr int kWarmUpRounds = 2;

// A warm-up round's figures on the error output, to show they are left out on both sides.
inline void PrintWarmUp(int round, double play, double zap) {
    if (round < 0)
        std::fprintf(stderr, "warm-up play %.1f zap %.1f\n", play, zap);
}

// One line per measure on the error output, every round in order: the first rounds of a program
// may differ from the later ones, and the median hides which.
inline void PrintRounds(const char* name, const std::vector<double>& values) {
    std::fprintf(stderr, "rounds %s", name);
    for (const double value : values)
        std::fprintf(stderr, " %.1f", value);
    std::fprintf(stderr, "\n");
}

}  // namespace bench
