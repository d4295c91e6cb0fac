#pragma once
// The main window's timers (see MainTimer for their jobs). Each runs its routine on the
// user-interface thread; a one-shot user stops its timer in the routine.
#include <QObject>
#include <QTimer>

#include <array>
#include <functional>

#include "player/playback/MainTimer.h"

namespace norla {

class MainTimers : public QObject {
    Q_OBJECT
  public:
    explicit MainTimers(QObject* parent = nullptr);

    // Refused (false) when the timer already runs; an interval of 0 or less starts nothing.
    bool Start(MainTimer timer, int intervalMs, std::function<void()> routine);
    // Stops the timer and forgets its interval and routine.
    void Stop(MainTimer timer);
    // 0 when stopped.
    int Interval(MainTimer timer) const;
    // A positive interval restarts the timer with the same routine; 0 or less stops it.
    void ChangeInterval(MainTimer timer, int intervalMs);
    bool IsRunning(MainTimer timer) const;
    void StopAll();

  private:
    struct Slot {
        QTimer timer;
        std::function<void()> routine;
    };
    Slot* Find(MainTimer timer);
    const Slot* Find(MainTimer timer) const;
    std::array<Slot, kMainTimerSlots> slots_;
};

}  // namespace norla
