/*
 * Keeps a fixed array of timer slots, one per MainTimer value, each pairing a QTimer with the
 * routine it runs. Each slot's timeout is wired once, in the constructor, to whatever routine the
 * slot holds at that moment. Start, Stop and ChangeInterval therefore only swap the routine or
 * restart the timer, and never reconnect anything.
 */
#include "player/ui/window/MainTimers.h"

namespace norla {

MainTimers::MainTimers(QObject* parent) : QObject(parent) {
    for (Slot& slot : slots_) {
        // Capturing the slot by reference holds because slots_ is a fixed array inside this
        // object, so a slot's address never changes.
        connect(&slot.timer, &QTimer::timeout, this, [&slot] {
            // Copy first: the routine may stop its own timer and drop the stored routine.
            std::function<void()> routine = slot.routine;
            if (routine)
                routine();
        });
    }
}

MainTimers::Slot* MainTimers::Find(MainTimer timer) {
    const int number = static_cast<int>(timer);
    // Timer values count from 1: MainTimer 1 maps to slots_[0], and 0 or anything above
    // kMainTimerSlots finds no slot.
    return number >= 1 && number <= kMainTimerSlots ? &slots_[static_cast<size_t>(number - 1)]
                                                    : nullptr;
}

const MainTimers::Slot* MainTimers::Find(MainTimer timer) const {
    const int number = static_cast<int>(timer);
    return number >= 1 && number <= kMainTimerSlots ? &slots_[static_cast<size_t>(number - 1)]
                                                    : nullptr;
}

bool MainTimers::Start(MainTimer timer, int intervalMs, std::function<void()> routine) {
    Slot* slot = Find(timer);
    if (slot == nullptr || slot->timer.isActive() || intervalMs <= 0)
        return false;
    slot->routine = std::move(routine);
    slot->timer.start(intervalMs);
    return true;
}

void MainTimers::Stop(MainTimer timer) {
    if (Slot* slot = Find(timer)) {
        slot->timer.stop();
        slot->routine = nullptr;
    }
}

int MainTimers::Interval(MainTimer timer) const {
    const Slot* slot = Find(timer);
    return slot != nullptr && slot->timer.isActive() ? slot->timer.interval() : 0;
}

void MainTimers::ChangeInterval(MainTimer timer, int intervalMs) {
    Slot* slot = Find(timer);
    if (slot == nullptr)
        return;
    if (intervalMs <= 0) {
        Stop(timer);
        return;
    }
    // start on a running QTimer restarts it, so the next timeout comes a full new interval from
    // now.
    slot->timer.start(intervalMs);
}

bool MainTimers::IsRunning(MainTimer timer) const {
    const Slot* slot = Find(timer);
    return slot != nullptr && slot->timer.isActive();
}

void MainTimers::StopAll() {
    for (int number = 1; number <= kMainTimerSlots; ++number)
        Stop(static_cast<MainTimer>(number));
}

}  // namespace norla
