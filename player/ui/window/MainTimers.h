#pragma once
// The seven main-window timers, numbered 1 to 7. Each runs its routine on the user-interface
// thread; a one-shot user stops its timer in the routine.
#include <QObject>
#include <QTimer>

#include <array>
#include <functional>

namespace norla {

class MainTimers : public QObject {
    Q_OBJECT
  public:
    static constexpr int kCount = 7;
    explicit MainTimers(QObject* parent = nullptr);

    // Refused (false) when the timer already runs; an interval of 0 or less starts nothing.
    bool Start(int number, int intervalMs, std::function<void()> routine);
    // Stops the timer and forgets its interval and routine.
    void Stop(int number);
    // 0 when stopped.
    int Interval(int number) const;
    // A positive interval restarts the timer with the same routine; 0 or less stops it.
    void ChangeInterval(int number, int intervalMs);
    bool IsRunning(int number) const;
    void StopAll();

  private:
    struct Slot {
        QTimer timer;
        std::function<void()> routine;
    };
    Slot* Find(int number);
    const Slot* Find(int number) const;
    std::array<Slot, kCount> slots_;
};

}  // namespace norla
