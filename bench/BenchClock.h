#pragma once
// Timing helpers shared by the benchmark programs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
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

}  // namespace bench
