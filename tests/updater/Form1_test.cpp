/*
 * Exercises the updater window Form1 and its Loading bar against a local FixtureServer. SetUp
 * signs a shell program that writes a marker file, and serves it signed, unsigned, or cut in half.
 * MakeFormFor builds a Form1 whose message callback records "caption|text" and whose Ended signal
 * is counted. A test starts the download either by showing the window and letting its timer fire
 * or by calling StartDownload directly. It then checks the target folder, the recorded messages
 * and the widgets.
 */
#include "updater/Form1.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/CodeSignature.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterFixtures.h"
#include "updater/Cls_DownLoad.h"
#include "updater/Loading.h"

namespace norla::quillet {
namespace {

using test::Q;

class Form1Test : public testing::Test {
  protected:
    void SetUp() override {
        // The route handlers read signed_ and program_ only when a request arrives, so adding them
        // before these members are filled is fine.
        AddRoutes();
        const auto keys = GenerateSigningKeyPair();
        ASSERT_TRUE(keys);
        keys_ = *keys;
        program_ = test::MarkerProgram(marker_);
        // The label marks the file as the Update of "app.run" at version "1"; a failed signing
        // leaves signed_ empty.
        signed_ = SignPayload(program_, {SignedKind::Update, "app.run", "1"}, keys_.privateKeyHex)
                      .value_or("");
    }

    std::unique_ptr<Form1> MakeForm(const std::string& path, const QString& target) {
        return MakeFormFor(Url(path), target);
    }
    std::unique_ptr<Form1> MakeFormFor(const QString& address, const QString& target) {
        // The first member is the request itself (address, display name, target); the display name
        // "Tool" later shows up as the window title and as the message caption.
        Form1Options options{{address, QStringLiteral("Tool"), target},
                             QString::fromStdString(keys_.publicKeyHex),
                             Q(updaterDir_.Path()),
                             [this](const QString& caption, const QString& text) {
                                 messages_.push_back(caption + QLatin1Char('|') + text);
                             },
                             {}};  // no installed versions kept
        auto form = std::make_unique<Form1>(std::move(options));
        // ended_ counts Ended emissions, so each test can check that the window ended exactly
        // once.
        QObject::connect(form.get(), &Form1::Ended, [this] { ++ended_; });
        return form;
    }

    template <typename T>
    static T* Child(Form1& form, const char* name) {
        T* child = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    static QString Text(Form1& form, const char* name) {
        QLabel* label = Child<QLabel>(form, name);
        return label ? label->text() : QString();
    }

    test::TempDir dir_;
    test::TempDir updaterDir_;
    // The served program writes "ran" to this file, so its existence shows that the program was
    // actually started.
    const std::filesystem::path marker_ = dir_ / "marker";
    std::string program_;
    std::string signed_;
    SigningKeyPair keys_;
    test::FixtureServer server_;
    QString Url(const std::string& path) const { return test::Q(server_.Url(path)); }
    void AddRoutes() {
        test::FixtureServer& s = server_;
        s.On("GET", "/signed", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(signed_, "application/octet-stream");
        });
        s.On("GET", "/unsigned", [this](const httplib::Request&, httplib::Response& r) {
            // The 2000 appended bytes make the unsigned file longer than one 512-byte chunk, so
            // the cancel test can stop it partway.
            r.set_content(program_ + std::string(2000, '#'), "application/octet-stream");
        });
        s.On("GET", "/broken", [this](const httplib::Request&, httplib::Response& r) {
            // Announces the whole signed program, sends half of it, then drops the connection.
            r.set_content_provider(signed_.size(), "application/octet-stream",
                                   [this](size_t offset, size_t, httplib::DataSink& sink) {
                                       // The first call, at offset 0, writes the first half; the
                                       // next call, at offset half, returns false, and the server
                                       // stops while its length header still promises the whole
                                       // file.
                                       const size_t half = signed_.size() / 2;
                                       return offset < half && sink.write(signed_.data(), half);
                                   });
        });
    }

    std::vector<QString> messages_;
    int ended_ = 0;
};

// Right after construction the window is 376 by 229 with no close, minimise or maximise buttons,
// and its 2500 ms timer is already running.
TEST_F(Form1Test, WindowIsLaidOutFromItsTwips) {
    auto form = MakeForm("/signed", QStringLiteral("app.run"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tool"));
    EXPECT_EQ(form->size(), QSize(376, 229));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinMaxButtonsHint);

    struct Expected {
        const char* name;
        const char* text;
        QRect place;
    };
    const Expected labels[] = {
        {"Label1", "正在连接升级服务器,请稍后...", {16, 16, 345, 17}},
        {"Label2", "文件大小:", {16, 48, 65, 17}},
        {"Label5", "0 MB", {73, 48, 88, 17}},
        {"Label3", "已经下载:", {16, 120, 57, 17}},
        {"Label6", "0 MB", {73, 120, 73, 17}},
        {"Label4", "传输速度:", {176, 120, 57, 17}},
        {"Label7", "0 Kb/s", {233, 120, 112, 17}},
    };
    for (const Expected& e : labels) {
        SCOPED_TRACE(e.name);
        QLabel* label = Child<QLabel>(*form, e.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(e.text));
        EXPECT_EQ(label->geometry(), e.place);
    }
    EXPECT_EQ(Child<Loading>(*form, "Loading")->geometry(), QRect(16, 75, 342, 25));
    QPushButton* cancel = Child<QPushButton>(*form, "CommandOK");
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(cancel->geometry(), QRect(144, 182, 87, 27));
    EXPECT_TRUE(cancel->isEnabled());
    QTimer* timer = Child<QTimer>(*form, "Timer");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2500);
}

// The foreground width is the bar width times value over maximum, rounded (200/3 gives 67), while
// the percent text keeps only the integer part (33%). A value above the maximum fills the bar and
// shows 100%. With a maximum of 0 passed to setZDZHi, Value() takes 40 but width and text keep the
// previous case's 133 and "66%".
TEST(LoadingTest, ForegroundBarAndPercentFollowTheValue) {
    Loading bar;
    bar.resize(200, 25);
    QWidget* foreground = bar.findChild<QWidget*>(QStringLiteral("Foreground"));
    QWidget* background = bar.findChild<QWidget*>(QStringLiteral("Background"));
    ASSERT_TRUE(foreground && background);
    QLabel* backLabel = background->findChild<QLabel*>(QStringLiteral("Percent"));
    QLabel* foreLabel = foreground->findChild<QLabel*>(QStringLiteral("Percent"));
    ASSERT_TRUE(backLabel && foreLabel);
    EXPECT_FALSE(backLabel->isHidden());
    EXPECT_TRUE(foreLabel->isHidden());
    // At first only the background percent label shows and the foreground has no width.
    EXPECT_EQ(foreground->width(), 0);

    struct Case {
        int maximum, value, width;
        const char* text;
    };
    const Case cases[] = {
        {100, 50, 100, "50%"}, {100, 150, 200, "100%"},  // above the maximum: full
        {3, 1, 67, "33%"},     {3, 2, 133, "66%"},       // the integer part, not rounded
        {0, 40, 133, "66%"},                             // no maximum: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bar.setZDZHi(c.maximum);
        bar.setValue(c.value);
        EXPECT_EQ(bar.Value(), c.value);
        EXPECT_EQ(foreground->width(), c.width);
        EXPECT_EQ(backLabel->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(foreLabel->text(), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(foreground->height(), 25);
    EXPECT_EQ(foreLabel->width(), 200);  // centred on the whole bar, clipped by the foreground

    // setBaiFB shows or hides both percent labels together.
    bar.setBaiFB(true);
    EXPECT_FALSE(backLabel->isHidden());
    EXPECT_FALSE(foreLabel->isHidden());
    bar.setBaiFB(false);
    EXPECT_TRUE(backLabel->isHidden());
    EXPECT_TRUE(foreLabel->isHidden());
}

// The names in a folder: what a finished or failed update leaves behind.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorting makes the comparison independent of the order the directory is listed in.
    std::sort(names.begin(), names.end());
    return names;
}

// The whole road: the timer starts the download into the updater's folder, the window shows
// the progress, and the verified program replaces the old one and runs.
TEST_F(Form1Test, DownloadsVerifiesAndRunsAfterTheTimer) {
    // The target is the bare name "app.run", so the download lands in the updater folder and
    // replaces this file there.
    test::WriteFile(updaterDir_ / "app.run", "old program");
    auto form = MakeForm("/signed", QStringLiteral("app.run"));
    form->show();
    // Ten seconds leaves room for the 2.5 s timer plus the download.
    ASSERT_TRUE(QTest::qWaitFor([this] { return ended_ > 0; }, 10000));

    // The marker is awaited separately because the installed program runs as its own process and
    // may finish after Ended.
    EXPECT_TRUE(QTest::qWaitFor([this] { return std::filesystem::exists(marker_); }, 10000));
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ended_, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(test::ReadFile(updaterDir_ / "app.run"), program_);
    // Only app.run remains, so no partial download file is left beside it.
    EXPECT_EQ(Names(updaterDir_.Path()), std::vector<std::string>{"app.run"});
    EXPECT_EQ(Text(*form, "Label1"), QStringLiteral("正在下载Tool,已完成 100 %"));
    EXPECT_EQ(Text(*form, "Label5"), QStringLiteral("0 KB"));  // a few hundred bytes
    EXPECT_EQ(Child<Loading>(*form, "Loading")->Value(), 100);
    EXPECT_FALSE(Child<QPushButton>(*form, "CommandOK")->isEnabled());
}

// Whatever goes wrong, the installed program stays as it was, byte for byte, and nothing else is
// left in its folder.
TEST_F(Form1Test, FailedDownloadLeavesTheOldProgramAndTheUserIsTold) {
    // The port from ClosedLoopbackPort had nothing listening when it was chosen, so the connection
    // is refused.
    const QString deadHost =
        QStringLiteral("http://127.0.0.1:%1/signed").arg(test::ClosedLoopbackPort());
    const struct {
        const char* what;
        QString address;
        const char* message;
    } cases[] = {
        {"not signed", Url("/unsigned"), "文件签名校验失败,未运行 "},
        {"cut transfer", Url("/broken"), "文件下载不完整,未运行 "},
        {"error answer", Url("/missing"), "文件下载不完整,未运行 "},
        {"dead host", deadHost, "文件下载不完整,未运行 "},
    };
    const auto target = dir_ / "app.run";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFile(target, "old program");
        messages_.clear();
        ended_ = 0;
        auto form = MakeFormFor(c.address, Q(target));
        // StartDownload is called directly, with no timer, and the checks right after it show the
        // window has already ended by the time it returns.
        form->StartDownload();

        EXPECT_EQ(ended_, 1);
        ASSERT_EQ(messages_.size(), 1u);
        // The caption is the display name, and the text is the failure message followed by the
        // target path; the unregistered "/missing" route gives the same message as a cut transfer.
        EXPECT_EQ(messages_[0], QStringLiteral("Tool|") + QString::fromUtf8(c.message) + Q(target));
        EXPECT_EQ(test::ReadFile(target), "old program");
        // Only app.run remains, so the partial download file is removed on every failure.
        EXPECT_EQ(Names(dir_.Path()), std::vector<std::string>{"app.run"});
    }
    // The 300 ms wait gives a wrongly started program time to write its marker before its absence
    // is checked.
    QTest::qWait(300);
    EXPECT_FALSE(std::filesystem::exists(marker_));
}

// The cancel button before the start, or a close from the window manager while connecting.
TEST_F(Form1Test, CancelBeforeWritingEndsAfterOneChunk) {
    // Both ways of stopping must end the window once, with no message, after exactly the first
    // 512-byte chunk. One way clicks cancel before StartDownload; the other closes the window when
    // entDLFileStatus reports kSessionOpen.
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close while connecting" : "cancel before the start");
        ended_ = 0;
        const auto target = dir_ / "app.run";
        test::WriteFile(target, "old program");
        auto form = MakeForm("/unsigned", Q(target));
        if (byClose) {
            QObject::connect(&form->Cdf(), &Cls_DownLoad::entDLFileStatus, form.get(),
                             [&form](int state) {
                                 if (state == Cls_DownLoad::kSessionOpen)
                                     form->close();
                             });
        } else {
            Child<QPushButton>(*form, "CommandOK")->click();
        }
        form->StartDownload();

        EXPECT_EQ(ended_, 1);
        EXPECT_TRUE(messages_.empty());
        // Exactly one 512-byte chunk was read before the stop took effect.
        EXPECT_EQ(form->Cdf().Received(), 512);
        EXPECT_EQ(test::ReadFile(target), "old program");
        EXPECT_EQ(Names(dir_.Path()), std::vector<std::string>{"app.run"});
    }
    EXPECT_FALSE(std::filesystem::exists(marker_));
}

}  // namespace
}  // namespace norla::quillet
