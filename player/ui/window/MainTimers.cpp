#include "player/ui/window/MainTimers.h"

namespace norla {

MainTimers::MainTimers(QObject* parent) : QObject(parent) {
    for (Slot& slot : slots_) {
        connect(&slot.timer, &QTimer::timeout, this, [&slot] {
            // Copy first: the routine may stop its own timer and drop the stored routine.
            std::function<void()> routine = slot.routine;
            if (routine)
                routine();
        });
    }
}

MainTimers::Slot* MainTimers::Find(int number) {
    return number >= 1 && number <= kCount ? &slots_[static_cast<size_t>(number - 1)] : nullptr;
}

const MainTimers::Slot* MainTimers::Find(int number) const {
    return number >= 1 && number <= kCount ? &slots_[static_cast<size_t>(number - 1)] : nullptr;
}

bool MainTimers::Start(int number, int intervalMs, std::function<void()> routine) {
    Slot* slot = Find(number);
    if (slot == nullptr || slot->timer.isActive() || intervalMs <= 0)
        return false;
    slot->routine = std::move(routine);
    slot->timer.start(intervalMs);
    return true;
}

void MainTimers::Stop(int number) {
    if (Slot* slot = Find(number)) {
        slot->timer.stop();
        slot->routine = nullptr;
    }
}

int MainTimers::Interval(int number) const {
    const Slot* slot = Find(number);
    return slot != nullptr && slot->timer.isActive() ? slot->timer.interval() : 0;
}

void MainTimers::ChangeInterval(int number, int intervalMs) {
    Slot* slot = Find(number);
    if (slot == nullptr)
        return;
    if (intervalMs <= 0) {
        Stop(number);
        return;
    }
    slot->timer.start(intervalMs);
}

bool MainTimers::IsRunning(int number) const {
    const Slot* slot = Find(number);
    return slot != nullptr && slot->timer.isActive();
}

void MainTimers::StopAll() {
    for (int number = 1; number <= kCount; ++number)
        Stop(number);
}

}  // namespace norla
