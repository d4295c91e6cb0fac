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

}  // namespace norla
