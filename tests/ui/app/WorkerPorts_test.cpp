// Calls that workers deliver to the window's objects, and a worker that outlives the window.
#include "player/ui/app/WorkerPorts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Fakes.h"

namespace norla {
namespace {

// The window, with the objects worker calls reach; tests destroy it while workers hold ports.
struct Window {
    QObject context;
    test::FakeStatusLine status;
    test::FakeDialogs dialogs;
};

TEST(WorkerPortsTest, WorkerCallsArriveOnTheWindowThread) {
    Window window;
    window.dialogs.answers.push_back(MessageAnswer::Yes);
    UiThreadStatus status(&window.context, window.status);
    UiThreadDialogs dialogs(&window.context, window.dialogs);

    std::thread([&] { status.ShowStatus("text"); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.status.texts.empty(); }, 10000));
    EXPECT_EQ(window.status.texts, std::vector<std::string>{"text"});

    // The worker waits for the answer the window's thread gives.
    MessageAnswer answer = MessageAnswer::No;
    std::thread asking(
        [&] { answer = dialogs.ShowMessage("q", "c", MessageIcon::None, MessageButtons::YesNo); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.dialogs.shown.empty(); }, 10000));
    asking.join();
    EXPECT_EQ(answer, MessageAnswer::Yes);

    // A notice does not wait for the window's thread: the worker is through before it shows.
    std::thread([&] { dialogs.ShowNotice("n", "c"); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.dialogs.shown.size() == 2; }, 10000));
    EXPECT_EQ(window.dialogs.shown[1].text, "n");
    EXPECT_TRUE(window.dialogs.shown[1].notice);
}

// A late worker: what it asked for before the window went is not delivered to the gone objects,
// and what it asks for afterwards is dropped at once (ASan sees any touch of the gone objects).
TEST(WorkerPortsTest, LateWorkerNeverTouchesTheGoneWindow) {
    auto window = std::make_unique<Window>();
    auto status = std::make_shared<UiThreadStatus>(&window->context, window->status);
    auto dialogs = std::make_shared<UiThreadDialogs>(&window->context, window->dialogs);

    std::thread([status] { status->ShowStatus("queued before the window went"); }).join();
    window.reset();
    QCoreApplication::sendPostedEvents();

    MessageAnswer answer = MessageAnswer::Yes;
    std::thread([&] {
        status->ShowStatus("after");
        answer = dialogs->ShowMessage("q", "c", MessageIcon::None, MessageButtons::YesNo);
    }).join();
    EXPECT_EQ(answer, MessageAnswer::No);
    QCoreApplication::sendPostedEvents();
}

}  // namespace
}  // namespace norla
