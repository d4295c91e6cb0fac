/*
 * Drives PlayRequests through fake ports. Each port records its call in steps, and makeResolver
 * counts its calls and returns whatever resolver the test last stored. The wait port counts its
 * runs and hands the work to RunStoppableWorkerWait with a 100 ms idle limit. The tests cover
 * local files that skip resolving, resolver answers and result codes, and addresses that need no
 * worker. They also cover late answers from abandoned workers, a newer request overtaking an older
 * one, and the three ways Wait can end.
 */
#include "player/playback/PlayRequests.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "player/core/Text.h"
#include "player/platform/qt/WorkerWait.h"
#include "tests/support/Fakes.h"

namespace norla {
namespace {

using namespace std::chrono_literals;

// A resolver that answers only once its request is abandoned.
void WaitUntilAbandoned(std::stop_token abandoned) {
    // Nothing ever notifies the variable and the predicate is always false, so the wait returns
    // only once the token's stop is requested.
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, abandoned, [] { return false; });
}

// Members are built before the constructor body runs, so the ports' lambdas can capture this and
// use every field.
class PlayRequestsTest : public testing::Test {
  protected:
    PlayRequestsTest() {
        PlayRequestPorts ports{status, dialogs, {}, {}, {}, {}, {}, {}};
        ports.stopEngines = [this] { steps.push_back("stopEngines"); };
        ports.stop = [this] { steps.push_back("stop"); };
        // The address is read when open is called, so steps show the address the request finally
        // opened.
        ports.open = [this] { steps.push_back("open " + record.address); };
        ports.openSignInWindow = [this] { steps.push_back("signIn"); };
        ports.sessionId = [] { return std::string(); };
        // An empty resolver, the fixture's default, stands for an address with nothing to resolve.
        ports.makeResolver = [this](std::string_view address) -> PlayRequestPorts::Resolver {
            ++resolversMade;
            resolverAddresses.emplace_back(address);
            return resolver;
        };
        ports.idle = 100ms;
        // Counting here lets a test tell whether a request started a worker at all.
        ports.wait = [this](std::function<void(std::stop_token)> work,
                            std::chrono::milliseconds idle, std::stop_source stop) {
            ++waits;
            return RunStoppableWorkerWait(std::move(work), idle, std::move(stop));
        };
        requests = std::make_unique<PlayRequests>(record, lastAddress, std::move(ports));
    }

    test::FakeStatusLine status;
    test::FakeDialogs dialogs;
    PlayRecord record;
    std::string lastAddress;
    std::vector<std::string> steps;
    int resolversMade = 0;
    std::vector<std::string> resolverAddresses;
    int waits = 0;
    PlayRequestPorts::Resolver resolver;
    std::unique_ptr<PlayRequests> requests;
};

TEST_F(PlayRequestsTest, LocalFileIsOpenedWithoutResolving) {
    record.title = "old";
    requests->PlaySource("file:///tmp/film.mp4");
    EXPECT_EQ(resolversMade, 0);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"stopEngines", "stop", "open file:///tmp/film.mp4"}));
    // The title set beforehand is cleared by the request.
    EXPECT_EQ(record.title, "");
    EXPECT_EQ(lastAddress, "file:///tmp/film.mp4");
    EXPECT_EQ(status.texts.front(), Gbk("正在打开，请稍候……"));
}

TEST_F(PlayRequestsTest, ResolvedAddressIsOpenedAndResultCodesAreAnswered) {
    resolver = [](PlayRecord& own, std::stop_token) {
        own.address = "http://127.0.0.1/live/resolved.m3u8";
        own.referer = "http://127.0.0.1/";
    };
    requests->PlaySource("http://127.0.0.1/channel/1");
    EXPECT_EQ(steps.back(), "open http://127.0.0.1/live/resolved.m3u8");
    EXPECT_EQ(record.referer, "http://127.0.0.1/");

    // A resolver that answers "401" as the address sends the request to the sign-in window instead
    // of an open.
    resolver = [](PlayRecord& own, std::stop_token) { own.address = "401"; };
    steps.clear();
    requests->PlaySource("http://127.0.0.1/channel/2");
    EXPECT_EQ(steps.back(), "signIn");
}

TEST_F(PlayRequestsTest, AnAddressWithNothingToResolveOpensWithoutAWorker) {
    requests->PlaySource("http://127.0.0.1/live/plain.m3u8");
    // The resolver is still asked for, but it is empty, so no wait runs and the address opens as
    // it stands.
    EXPECT_EQ(resolverAddresses, std::vector<std::string>{"http://127.0.0.1/live/plain.m3u8"});
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"stopEngines", "stop",
                                               "open http://127.0.0.1/live/plain.m3u8"}));

    // Any non-empty resolver, even one that does nothing, runs through exactly one wait.
    resolver = [](PlayRecord&, std::stop_token) {};
    requests->PlaySource("http://127.0.0.1/channel/3");
    EXPECT_EQ(waits, 1);
}

TEST_F(PlayRequestsTest, AbandonedWorkerNeverWritesALaterRequestsRecord) {
    auto lateWriteDone = std::make_shared<std::atomic<bool>>(false);
    auto secondOpened = std::make_shared<std::atomic<bool>>(false);
    // The worker writes only once the request has been abandoned and the next request has opened,
    // so its write comes as late as it can.
    resolver = [lateWriteDone, secondOpened](PlayRecord& own, std::stop_token abandoned) {
        WaitUntilAbandoned(abandoned);
        while (!secondOpened->load())  // the late answer comes after the next request's
            std::this_thread::yield();
        own.address = "http://127.0.0.1/late/answer.m3u8";
        own.cookie = "late";
        lateWriteDone->store(true);
    };
    // No events arrive, so the 100 ms idle limit abandons this worker.
    requests->PlaySource("http://127.0.0.1/channel/slow");
    // Abandoned: the unresolved address is opened as it stands.
    EXPECT_EQ(steps.back(), "open http://127.0.0.1/channel/slow");

    resolver = [](PlayRecord& own, std::stop_token) {
        own.address = "http://127.0.0.1/live/second.m3u8";
    };
    requests->PlaySource("http://127.0.0.1/channel/second");
    secondOpened->store(true);
    // Even after the late write and any events it queued, the shared record still holds the second
    // request's address and no cookie.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lateWriteDone->load(); }, 3000));
    QCoreApplication::processEvents();  // anything the late answer queued
    EXPECT_EQ(record.address, "http://127.0.0.1/live/second.m3u8");
    EXPECT_EQ(record.cookie, "");
}

TEST_F(PlayRequestsTest, NewestRequestWinsOverASlowerOlderOne) {
    auto olderStopped = std::make_shared<std::atomic<bool>>(false);
    // The older channel resolves only once it is told to stop, and answers even then.
    resolver = [olderStopped](PlayRecord& own, std::stop_token abandoned) {
        WaitUntilAbandoned(abandoned);
        olderStopped->store(true);
        own.address = "http://127.0.0.1/live/slow.m3u8";
        own.cookie = "slow";
    };
    bool pendingDuringWait = false;
    // The second click arrives during the first one's wait, as a window event does.
    QTimer::singleShot(10, [&] {
        // The first request is still pending while its wait runs.
        pendingDuringWait = requests->Pending();
        record.title = "Fast";
        resolver = [](PlayRecord& own, std::stop_token) {
            own.address = "http://127.0.0.1/live/fast.m3u8";
        };
        requests->PlaySource("http://127.0.0.1/channel/fast");
    });
    record.title = "Slow";
    requests->PlaySource("http://127.0.0.1/channel/slow");

    EXPECT_TRUE(pendingDuringWait);
    EXPECT_FALSE(requests->Pending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return olderStopped->load(); }, 3000));
    // Both requests stopped the engines, but only the newer one stopped and opened: the older
    // request opens nothing once its wait ends.
    EXPECT_EQ(steps, (std::vector<std::string>{"stopEngines", "stopEngines", "stop",
                                               "open http://127.0.0.1/live/fast.m3u8"}));
    EXPECT_EQ(record.address, "http://127.0.0.1/live/fast.m3u8");
    EXPECT_EQ(record.cookie, "");
    EXPECT_EQ(record.title, "Fast");
    EXPECT_EQ(lastAddress, "http://127.0.0.1/channel/fast");
    EXPECT_EQ(status.texts.size(), 2u);  // the two "opening" texts, nothing after
}

TEST_F(PlayRequestsTest, WaitEndsFinishedSupersededOrAbandoned) {
    // Begin starts a request; a Wait whose work returns ends Finished.
    requests->Begin();
    EXPECT_EQ(requests->Wait([](std::stop_token) {}, 1000ms), WaitEnd::Finished);

    WaitEnd inner = WaitEnd::Abandoned;
    // A Begin during the outer Wait supersedes it; the inner Wait finishes on its own while the
    // outer one reports Superseded.
    QTimer::singleShot(10, [&] {
        requests->Begin();
        inner = requests->Wait([](std::stop_token) {}, 1000ms);
    });
    const WaitEnd superseded =
        requests->Wait([](std::stop_token abandoned) { WaitUntilAbandoned(abandoned); }, 1000ms);
    EXPECT_EQ(superseded, WaitEnd::Superseded);
    EXPECT_EQ(inner, WaitEnd::Finished);
    // With no later request, the 100 ms idle limit abandons the never-ending work.
    EXPECT_EQ(
        requests->Wait([](std::stop_token abandoned) { WaitUntilAbandoned(abandoned); }, 100ms),
        WaitEnd::Abandoned);
}

}  // namespace
}  // namespace norla
