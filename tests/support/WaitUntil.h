#pragma once
// Waiting for a condition in tests without an event loop (tests with Qt use QTest::qWaitFor).
#include <chrono>
#include <functional>
#include <thread>

namespace norla::test {

// Polls `done` until it holds or `limit` passes; returns whether it held.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace norla::test
