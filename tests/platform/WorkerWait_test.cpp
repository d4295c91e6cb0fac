/*
 * Checks RunWorkerWait three ways: a finished worker returns true with its work done, a worker
 * that outlasts an idle wait is dropped with a stop request, and Qt events both run during the
 * wait and stop it from counting as idle.
 */
#include "player/platform/qt/WorkerWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace norla {
namespace {

using namespace std::chrono_literals;

TEST(WorkerWaitTest, FinishedWorkerHandsBackItsResult) {
    auto result = std::make_shared<int>(0);
    // The result sits in a shared_ptr, so the worker's copy stays valid whatever the wait does
    // with the worker.
    EXPECT_TRUE(RunWorkerWait([result](std::stop_token) { *result = 42; }, 2000ms));
    EXPECT_EQ(*result, 42);
}

TEST(WorkerWaitTest, IdleWaitAbandonsTheWorkerAndSignalsIt) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable_any cv;
        std::atomic<bool> sawStop{false};
    };
    auto shared = std::make_shared<Shared>();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunWorkerWait(
        [shared](std::stop_token token) {
            std::unique_lock lock(shared->mutex);
            // The predicate never holds, so only the stop token can end this wait before 10 s;
            // sawStop then shows the token was signalled.
            shared->cv.wait_for(lock, token, 10s, [] { return false; });
            shared->sawStop = token.stop_requested();
        },
        200ms));
    // Far under the worker's 10 s, so the wait returned without waiting for the worker to end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shared->sawStop.load(); }, 1000));
}

TEST(WorkerWaitTest, EventsKeepTheWaitGoingAndRunDuringIt) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    // The 50 ms ticks keep the 200 ms idle limit from running out, so the 600 ms worker is seen to
    // finish.
    EXPECT_TRUE(RunWorkerWait([](std::stop_token) { std::this_thread::sleep_for(600ms); }, 200ms));
    EXPECT_GE(ticks, 5);
}

}  // namespace
}  // namespace norla
