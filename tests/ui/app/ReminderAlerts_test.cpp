#include "player/ui/app/ReminderAlerts.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>

#include <memory>

#include "player/core/Text.h"
#include "player/platform/StatusLine.h"
#include "player/platform/qt/DesktopNotifications.h"
#include "player/ui/window/OnScreenDisplay.h"
#include "tests/support/TempDir.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

constexpr int64_t kNow = 1797422400;
constexpr uint kNotificationId = 42;
constexpr int kWaitMs = 10000;
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;

// A session bus of the test's own.
class PrivateBus {
  public:
    PrivateBus() {
        daemon_.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        if (daemon_.waitForReadyRead(kWaitMs))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QDBusConnection Connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }
    bool Up() const { return !address_.isEmpty(); }

  private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// The desktop's notification service: keeps each Notify call's arguments.
class StandInNotifications : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.member() != u"Notify"_s)
            return false;
        calls << message.arguments();
        bus.send(message.createReply(QVariant::fromValue(kNotificationId)));
        return true;
    }
    QList<QVariantList> calls;
};

struct RecordingStatus : StatusLine {
    void ShowStatus(std::string_view text) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

class ReminderAlertsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(bus.Up());
        channels = {{1, Gbk("一台"), "http://h/1", "", "a", ""}};
        Guide guide;
        guide.lists = {{{kNow + 600, kNow + 2400, "<b>Film</b> & more"}}};
        guide.listOf = {0};
        board.Take(channels, std::move(guide));
    }

    std::unique_ptr<ReminderAlerts> Alerts(DesktopNotifications& notifications) {
        return std::make_unique<ReminderAlerts>(
            ReminderParts{context, status, notifications,
                          [this](const std::string& address, const std::string& title) {
                              played.push_back(address + " " + title);
                          },
                          [this](const QString& summary, const QString& body) {
                              osd.ShowChannel(summary, body);
                          }},
            run.Path(), [this] { return now; });
    }

    PrivateBus bus;
    test::TempDir run;
    QObject context;
    RecordingStatus status;
    QWidget playerArea;
    OnScreenDisplay osd{&playerArea};
    std::vector<ChannelEntry> channels;
    GuideBoard board;
    std::vector<std::string> played;
    int64_t now = kNow;
};

TEST_F(ReminderAlertsTest, TheDesktopIsToldAtTheStartAndWatchPlaysTheChannel) {
    QDBusConnection service = bus.Connect(u"service"_s);
    StandInNotifications standIn;
    ASSERT_TRUE(service.registerVirtualObject(kPath, &standIn));
    ASSERT_TRUE(service.registerService(kService));
    DesktopNotifications notifications(bus.Connect(u"player"_s));
    {
        std::unique_ptr<ReminderAlerts> alerts = Alerts(notifications);
        const GuideGrid grid(channels, board, now);
        alerts->Remind(grid, {0, 0});
        EXPECT_EQ(alerts->Kept().All().size(), 1u);
    }
    // A restart keeps it; at the start the desktop is told.
    std::unique_ptr<ReminderAlerts> alerts = Alerts(notifications);
    ASSERT_EQ(alerts->Kept().All().size(), 1u);
    now = kNow + 600;
    alerts->AlertDue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !standIn.calls.isEmpty(); }, kWaitMs));
    const QVariantList call = standIn.calls.front();
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[2].toString(), u"norla"_s);
    EXPECT_EQ(call[3].toString(), u"一台 · &lt;b&gt;Film&lt;/b&gt; &amp; more 开始了"_s);
    EXPECT_EQ(call[4].toString(), ReminderBody({kNow + 600, kNow + 2400, {}, {}, {}}));
    EXPECT_EQ(call[5].toStringList(), (QStringList{u"watch"_s, u"观看"_s}));
    EXPECT_TRUE(alerts->Kept().All().empty());
    // The viewer picks "观看".
    QDBusMessage invoked = QDBusMessage::createSignal(kPath, kService, u"ActionInvoked"_s);
    invoked << kNotificationId << u"watch"_s;
    ASSERT_TRUE(service.send(invoked));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !played.empty(); }, kWaitMs));
    EXPECT_EQ(played.front(), "http://h/1 " + Gbk("一台"));
}

TEST_F(ReminderAlertsTest, WithoutANotificationServiceTheStatusLineAndThePictureSayIt) {
    DesktopNotifications notifications(bus.Connect(u"player"_s));
    std::unique_ptr<ReminderAlerts> alerts = Alerts(notifications);
    alerts->Remind(GuideGrid(channels, board, now), {0, 0});
    now = kNow + 600;
    alerts->AlertDue();
    const std::string expected = Gbk("一台 · <b>Film</b> & more 开始了");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !status.texts.empty() && status.texts.back() == expected; }, kWaitMs));
    // Over the picture too, as plain text.
    EXPECT_EQ(osd.ChannelText(), u"一台 · <b>Film</b> & more 开始了"_s);
    // A programme that has begun takes no reminder.
    alerts->Remind(GuideGrid(channels, board, now), {0, 0});
    EXPECT_TRUE(alerts->Kept().All().empty());
}

}  // namespace
}  // namespace norla
