#pragma once
// The worker wait: run blocking work on a new thread while the user-interface thread keeps
// dispatching its events. The wait ends when the worker ends, or when one whole idle period
// passes with no event; the worker is then abandoned: its stop token is signalled and whatever it
// produces later must be dropped by the caller (give it its own copy of the inputs).
#include <chrono>
#include <functional>
#include <stop_token>

namespace norla {

// True when the worker finished within the wait, false when it was abandoned.
bool RunWorkerWait(std::function<void(std::stop_token)> work, std::chrono::milliseconds idle);

// The same with the worker's stop source in the caller's hands: a stop requested on it from an
// event handled during the wait (a newer request) abandons the worker as soon as that handler
// returns. Also false then, even when the worker had already finished.
bool RunStoppableWorkerWait(std::function<void(std::stop_token)> work,
                            std::chrono::milliseconds idle, std::stop_source stop);

}  // namespace norla
