/*
 * Runs work on a detached thread while the calling thread's event loop keeps dispatching, until
 * the work ends, a stop is requested, or one idle period passes with no event.
 */
#include "player/platform/qt/WorkerWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include "player/platform/qt/LogCategories.h"

namespace norla {

bool RunWorkerWait(std::function<void(std::stop_token)> work, std::chrono::milliseconds idle) {
    return RunStoppableWorkerWait(std::move(work), idle, std::stop_source());
}

bool RunStoppableWorkerWait(std::function<void(std::stop_token)> work,
                            std::chrono::milliseconds idle, std::stop_source stop) {
    if (stop.stop_requested())
        return false;
    // Shared so the flag outlives this call when an abandoned worker finishes later.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([done, token = stop.get_token(), work = std::move(work)]() {
        work(token);
        done->store(true);
        // Wake the waiting event loop; harmless when nobody waits any more.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // This empty queued call is an event, so the processEvents below returns once the
            // worker is done.
            QMetaObject::invokeMethod(
                app, [] {}, Qt::QueuedConnection);
        }
    }).detach();

    QEventLoop loop;
    QTimer idleTimer;
    idleTimer.setSingleShot(true);
    bool idlePassed = false;
    QObject::connect(&idleTimer, &QTimer::timeout, [&idlePassed] { idlePassed = true; });
    while (!done->load()) {
        if (stop.stop_requested())
            return false;
        // The timer restarts on each pass, so only a whole idle period without any event counts as
        // silence.
        idlePassed = false;
        idleTimer.start(idle);
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        if (idlePassed && !done->load()) {
            qCWarning(lcNet) << "a request had no answer in" << idle.count() << "ms; abandoned";
            stop.request_stop();
            return false;
        }
    }
    // A stop requested by a handler during the last pass still makes the result false.
    return !stop.stop_requested();
}

}  // namespace norla
