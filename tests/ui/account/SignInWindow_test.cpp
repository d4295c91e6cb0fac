// The account windows with the real web view: a sign-in page whose form submits through the
// fragment, the login API, the cookie the service's pages then see, and the user center's
// sign-out link.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <thread>

#include "player/account/AccountSession.h"
#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "player/platform/qt/QtCookieJar.h"
#include "player/platform/qt/QtText.h"
#include "player/ui/account/AccountWindows.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WebClick.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

// Pages load slowly on a busy display.
constexpr int kWaitMs = 15000;

// runJavaScript answers asynchronously, so the event loop is spun until the callback arrives or
// kWaitMs passes. On a timeout the test records a failure and returns an invalid QVariant.
QVariant Evaluate(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
    return result;
}

// A page with no script of the player's own: the form puts the typed texts into the fragment.
constexpr char kSignInPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<form id="form" onsubmit="location.href = '#user://send(\'' + phone.value + '\',\'' +
    password.value + '\')'; return false;">
<input id="phone"><input id="password" type="password"><input id="go" type="submit" value="登录">
</form></body></html>)";

// The login reply the tests serve carries a session token, a user type of 2 and an expiry time;
// the sign-in test then finds these in the store.
constexpr char kGoodReply[] = R"({"code":200,"msg":"登录成功","data":{"phone_num":"13800000000",)"
                              R"("loginSign":"tok-123","vip_level":2,"tstime":0,)"
                              R"("vip_expire_time":1546675200}})";

// Member order matters: dir_ comes before store_, and settings_, store_, cookies_ and server_ come
// before session_, which takes all four. windows_ is reset first in the destructor, before the
// session is signed out.
class AccountWindowsTest : public testing::Test {
  protected:
    AccountWindowsTest() {
        // A fixed adapter text gives the same device id on every run.
        identity_.adapterText = "00:1C:42:A:5:BB";
        identity_.deviceId = GetDeviceId(identity_.adapterText);
        server_.Reply("/user/login.html", kSignInPage, "text/html; charset=utf-8");
        server_.Reply("/probe.html", "<html><body>probe</body></html>", "text/html");
        // The user center's style sheet sets a distinctive color so a test can see that it was
        // fetched from the fixture and applied.
        server_.Reply("/user/css/weui.css", ".weui_cell { color: rgb(1, 2, 3); }", "text/css");
        server_.Reply("/user/css/public.css", "", "text/css");
        owner_.resize(200, 100);
        owner_.show();
        AccountWindowsConfig config;
        config.owner = &owner_;
        config.userUrl = server_.Url("");
        // Each channel-list refresh is counted; the tests expect exactly one after a sign-in or
        // sign-out.
        config.refreshChannelList = [this] { ++refreshes_; };
        windows_ =
            std::make_unique<AccountWindows>(std::move(config), timers_, session_, identity_);
    }

    ~AccountWindowsTest() override {
        windows_.reset();
        session_.SignOut();  // the cookie store outlives the test
        // The short wait lets the cookie change settle before the next test's pages load.
        QTest::qWait(200);
    }

    QWebEnginePage* SignInPage() { return windows_->SignInWindowIfOpen()->Browser()->page(); }

    void OpenSignInAndWaitForForm() {
        windows_->OpenSignInWindow();
        ASSERT_NE(windows_->SignInWindowIfOpen(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The window check is repeated on every poll because SignInPage() would
                // dereference a null window. The form counts as ready once its submit button
                // exists.
                return windows_->SignInWindowIfOpen() != nullptr &&
                       Evaluate(SignInPage(), u"!!document.getElementById('go')"_s).toBool();
            },
            kWaitMs));
    }

    void TypeAndSubmit(const QString& phone, const QString& password) {
        // Fills both inputs and clicks submit, whose handler moves the texts into the fragment.
        // The trailing true gives the script a result for Evaluate to receive.
        Evaluate(SignInPage(), QStringLiteral("phone.value = '%1'; password.value = '%2'; "
                                              "go.click(); true")
                                   .arg(phone, password));
    }

    std::string StatusText() {
        SignInWindow* window = windows_->SignInWindowIfOpen();
        // A closed window reads as "(closed)", so waits on the status text never touch a null
        // window.
        return window ? ToLocal(window->StatusLabel()->text()) : "(closed)";
    }

    size_t LoginPosts() {
        size_t count = 0;
        for (const test::RecordedRequest& r : server_.Requests())
            count += r.path == "/api/v2/login";
        return count;
    }

    // Loads a page of the service in a separate view and returns the Cookie header it sent.
    std::string CookieSeenByServicePages() {
        // Requests are cleared first, so only this view's load is searched. The first /probe.html
        // request's header is returned, or "(no request)" if none arrived.
        server_.ClearRequests();
        QWebEngineView view;
        bool loaded = false;
        QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
        view.load(QUrl(QString::fromStdString(server_.Url("/probe.html"))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, kWaitMs));
        for (const test::RecordedRequest& r : server_.Requests())
            if (r.path == "/probe.html")
                return r.Header("Cookie");
        return "(no request)";
    }

    test::TempDir dir_;
    SettingsStore store_{dir_ / "Norla" / "settings.reg", dir_ / "Norla" / "key"};
    test::FixtureServer server_;
    PlayerSettings settings_;
    QtCookieJar cookies_;
    AccountSession session_{settings_, store_, cookies_, server_.Url("")};
    DeviceIdentity identity_;
    MainTimers timers_;
    QWidget owner_;
    int refreshes_ = 0;
    std::unique_ptr<AccountWindows> windows_;
};

TEST_F(AccountWindowsTest, SignInThroughThePageStoresTheSessionAndClosesTheWindow) {
    server_.Reply("/api/v2/login", kGoodReply, "application/json");
    OpenSignInAndWaitForForm();
    SignInWindow* window = windows_->SignInWindowIfOpen();
    EXPECT_EQ(window->windowTitle(), FromLocal(Gbk("登录")));
    // The window is 420 by 280, with a 250-high browser on top and a 24-high status label starting
    // at y 254 below it.
    EXPECT_EQ(window->size(), QSize(420, 280));
    EXPECT_EQ(window->Browser()->geometry(), QRect(0, 0, 420, 250));
    EXPECT_EQ(window->StatusLabel()->geometry(), QRect(0, 254, 420, 24));
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), &owner_);

    TypeAndSubmit(u"13800000000"_s, u"secret1"_s);
    // The login post must arrive once, and then the token from the reply must land in the
    // settings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoginPosts() == 1; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings_.sessionId == "tok-123"; }, kWaitMs));
    EXPECT_EQ(StatusText(), Gbk("登录成功"));
    // The sign-in close timer closes the window and refreshes the list half a second later.
    EXPECT_TRUE(timers_.IsRunning(MainTimer::SignInClose));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return windows_->SignInWindowIfOpen() == nullptr; }, kWaitMs));
    EXPECT_EQ(refreshes_, 1);
    EXPECT_FALSE(timers_.IsRunning(MainTimer::SignInClose));

    EXPECT_EQ(ReadSetting(store_, setting::kSessionId), "tok-123");
    EXPECT_EQ(store_.ReadSettingText("phone"), "13800000000");
    EXPECT_EQ(ReadSetting(store_, setting::kUserType), 2);
    EXPECT_EQ(ReadWideSetting(store_, setting::kVipTime), 1546675200);
    // The login post's body is searched for the password as its DigestHex, followed by the phone
    // field.
    const std::string body = server_.Requests().empty() ? "" : [&] {
        for (const test::RecordedRequest& r : server_.Requests())
            if (r.path == "/api/v2/login")
                return r.body;
        return std::string();
    }();
    EXPECT_NE(body.find("&passwd=" + DigestHex("secret1") + "&phone=13800000000&"),
              std::string::npos)
        << body;

    // The token reached the shared cookie store as sessionid, which an unrelated view then sends
    // to the service.
    EXPECT_EQ(CookieSeenByServicePages(), "sessionid=tok-123");
}

// The session cookie the browser gets is out of the pages' scripts' reach, and an https
// service's never goes out in the clear.
TEST(QtCookieJarTest, SessionCookieIsHttpOnlyAndSecureForHttps) {
    // The store reports cookies once the profile's network side runs: a page brings it up, as
    // the player's channel page does (this test may run alone in its process).
    QWebEnginePage page(QWebEngineProfile::defaultProfile());
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    page.setHtml(QStringLiteral("<p>up</p>"), QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, kWaitMs));
    QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
    std::vector<QNetworkCookie> added;
    // Every cookie the store reports is collected; after each SetCookie the last one added is
    // checked.
    const QMetaObject::Connection watch =
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded,
                         [&](const QNetworkCookie& cookie) { added.push_back(cookie); });
    QtCookieJar jar;
    const struct {
        const char* site;
        bool secure;
    } cases[] = {{"https://svc.test/", true}, {"http://127.0.0.1:9/", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        added.clear();
        jar.SetCookie(c.site, "sessionid", "tok-9");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !added.empty(); }, kWaitMs));
        EXPECT_TRUE(added.back().isHttpOnly());
        EXPECT_EQ(added.back().isSecure(), c.secure);
        // Each case ends by overwriting the cookie with kExpiredCookieData before the next site is
        // tried.
        jar.SetCookie(c.site, "sessionid", kExpiredCookieData);
    }
    // Disconnecting stops the lambda, which captures the local vector, from being called after the
    // test.
    QObject::disconnect(watch);
}

TEST_F(AccountWindowsTest, RefusalsAndServiceMessagesShowUnderThePage) {
    server_.Reply("/api/v2/login", R"({"code":1002,"msg":"密码错误"})", "application/json");
    OpenSignInAndWaitForForm();

    // A ten-digit phone is refused by the window itself: the message appears and no post is sent.
    TypeAndSubmit(u"1380000000"_s, u"secret1"_s);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return StatusText() == Gbk("手机号只能是11位数"); }, kWaitMs));
    EXPECT_EQ(LoginPosts(), 0u);

    // The same texts twice: each submission reaches the service.
    TypeAndSubmit(u"13800000000"_s, u"secret1"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusText() == Gbk("密码错误"); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoginPosts() == 1; }, kWaitMs));
    Evaluate(SignInPage(), u"1"_s);  // let the fragment be dropped
    TypeAndSubmit(u"13800000000"_s, u"secret1"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoginPosts() == 2; }, kWaitMs));
    // A refusal stores no session and starts no close timer.
    EXPECT_EQ(settings_.sessionId, "");
    EXPECT_FALSE(timers_.IsRunning(MainTimer::SignInClose));

    // Opening it again keeps the window and clears the label.
    SignInWindow* window = windows_->SignInWindowIfOpen();
    windows_->OpenSignInWindow();
    EXPECT_EQ(windows_->SignInWindowIfOpen(), window);
    // Reopening keeps the same window but empties its status label.
    EXPECT_EQ(StatusText(), "");
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(AccountWindowsTest, ClosingTheWindowWhileTheRequestRunsIsHarmless) {
    server_.On("POST", "/api/v2/login", [](const httplib::Request&, httplib::Response& response) {
        // The reply is held back 1.5 seconds so the window can be closed while the request is
        // still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        response.set_content(kGoodReply, "application/json");
    });
    OpenSignInAndWaitForForm();
    TypeAndSubmit(u"13800000000"_s, u"secret1"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoginPosts() == 1; }, kWaitMs));
    windows_->SignInWindowIfOpen()->close();

    // The request finished within the wait: the session is kept, the window stays gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings_.sessionId == "tok-123"; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes_ == 1; }, kWaitMs));
    // The late reply stores the session and refreshes the list without reopening the window.
    EXPECT_EQ(windows_->SignInWindowIfOpen(), nullptr);
}

TEST_F(AccountWindowsTest, UserCenterShowsTheSessionAndSignsOut) {
    // StoreSession puts a session in place as a sign-in would, including the cookie that the next
    // line sees. Its last argument is the expiry shown later in the page's text.
    session_.StoreSession("13800000000", "tok-456", 2, 0, 1546646400 + 8 * 3600);
    ASSERT_EQ(CookieSeenByServicePages(), "sessionid=tok-456");
    server_.ClearRequests();

    windows_->OpenUserCenter();
    UserCenterWindow* window = windows_->UserCenterIfOpen();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), FromLocal(Gbk("个人中心")));
    EXPECT_EQ(window->size(), QSize(580, 320));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    QWebEnginePage* page = window->Browser()->page();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The page fills an element with id phone; the poll waits until it holds the stored
            // phone number.
            return Evaluate(page, u"document.getElementById('phone') ? phone.textContent : ''"_s) ==
                   QVariant(QStringLiteral("13800000000"));
        },
        kWaitMs));
    const QString text = Evaluate(page, u"document.body.textContent"_s).toString();
    EXPECT_TRUE(text.contains(FromLocal(Gbk("季会员有效时间2019年1月5日8时"))))
        << text.toStdString();
    // The style sheet came from the user host and applies.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The computed color equals the one in the fixture's weui.css, so the page loaded that
            // sheet from the user host.
            return Evaluate(page,
                            u"getComputedStyle(document.querySelector('a.weui_cell')).color"_s) ==
                   QVariant(QStringLiteral("rgb(1, 2, 3)"));
        },
        kWaitMs));

    windows_->OpenUserCenter();  // a second open does nothing
    EXPECT_EQ(windows_->UserCenterIfOpen(), window);

    // The user's own click: the page's scripts speak for nobody here.
    Evaluate(page, u"document.querySelector('a.weui_cell').click(); true"_s);
    // After 300 ms the window is still open, so the scripted click did not sign out; only
    // test::UserClick below does.
    QTest::qWait(300);
    ASSERT_NE(windows_->UserCenterIfOpen(), nullptr);
    ASSERT_TRUE(test::UserClick(*window->Browser(), u"a.weui_cell"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows_->UserCenterIfOpen() == nullptr; }, kWaitMs));
    EXPECT_EQ(refreshes_, 1);
    // Once sign-out completes, the SignOut timer is no longer running.
    EXPECT_FALSE(timers_.IsRunning(MainTimer::SignOut));
    EXPECT_EQ(settings_.sessionId, "");
    EXPECT_EQ(settings_.phone, "");
    EXPECT_EQ(ReadSetting(store_, setting::kSessionId), "");
    EXPECT_EQ(ReadSetting(store_, setting::kUserType), 0);
    // The cookie is gone as well, so service pages no longer see the session.
    EXPECT_EQ(CookieSeenByServicePages(), "");
}

}  // namespace
}  // namespace norla
