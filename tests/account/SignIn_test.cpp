/*
 * Tests the sign-in path from the address the sign-in page navigates to, through the checks, to
 * the login request the service receives and what its reply does to the stored session. Inputs are
 * read from Submission addresses. A SignInTest fixture wires a settings store in a temp dir, a
 * recording cookie jar, an AccountSession and a local fixture server. The runner passed to SignIn
 * decides whether the worker's result counts: RunToEnd always waits for it, while one test gives
 * up early to check that a late reply is dropped. Sign-out is checked against the settings file
 * text and the expiring cookie.
 */
#include "player/account/SignIn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "tests/support/Fakes.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

using test::RecordingCookieJar;

// The site AccountSession sets its cookie for. Cookie tests compare against it.
constexpr std::string_view kCookieSite = "https://m.norla.invalid";
// The adapter text passed to CheckSignIn and GetDeviceId. It appears verbatim as the mac field of
// the body.
constexpr char kAdapter[] = "00:1C:42:A:5:BB";

// Phone and password are inserted raw between the quotes, so a quote inside the password ends it
// early, as the last check case shows.
std::string Submission(std::string_view phone, std::string_view password) {
    return "https://u.example/user/login.html?ver=2#user://send('" + std::string(phone) + "','" +
           std::string(password) + "')";
}

// ---- reading and checking the page's submission ----

struct CheckCase {
    const char* label;
    std::string adapter;
    // The full address the page navigates to, read by ReadSignInInput.
    std::string address;
    std::string expected;  // status text, "" when the input passes
};

// Lets gtest print the label of a failing case instead of the struct's bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.label;
}

class SignInCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(SignInCheckTest, FirstFailingCheckNamesTheFault) {
    const CheckCase& c = GetParam();
    // CheckSignIn returns the status text of the first check that fails, or "" when all pass.
    EXPECT_EQ(CheckSignIn(c.adapter, ReadSignInInput(c.address)), c.expected);
}

// The adapter "0" fails before any input check. The phone must be 11 characters, digits or not.
// The password must be 5 to 12 bytes, so the Gbk cases count two bytes for each Chinese character.
INSTANTIATE_TEST_SUITE_P(
    Table, SignInCheckTest,
    testing::Values(
        CheckCase{"valid", kAdapter, Submission("13800000000", "secret1"), ""},
        CheckCase{"no adapter comes before everything", "0", Submission("", ""),
                  Gbk("设备ID注册失败")},
        CheckCase{"no adapter with valid input", "0", Submission("13800000000", "secret1"),
                  Gbk("设备ID注册失败")},
        CheckCase{"empty phone", kAdapter, Submission("", "secret1"), Gbk("手机号不能为空")},
        CheckCase{"no submission at all", kAdapter, "https://u.example/#user://send",
                  Gbk("手机号不能为空")},
        CheckCase{"ten digits", kAdapter, Submission("1380000000", "secret1"),
                  Gbk("手机号只能是11位数")},
        CheckCase{"eleven letters pass", kAdapter, Submission("abcdefghijk", "secret1"), ""},
        // The trimmed phone is the password's marker, and it no longer occurs.
        CheckCase{"spaces around the phone lose the password", kAdapter,
                  Submission("  13800000000 ", "secret1"), Gbk("登录密码不能为空")},
        CheckCase{"empty password", kAdapter, Submission("13800000000", ""),
                  Gbk("登录密码不能为空")},
        CheckCase{"four characters", kAdapter, Submission("13800000000", "abcd"),
                  Gbk("登录密码长度不能小于5或大于12位数")},
        CheckCase{"five characters", kAdapter, Submission("13800000000", "abcde"), ""},
        CheckCase{"twelve characters", kAdapter, Submission("13800000000", "abcdefghijkl"), ""},
        CheckCase{"thirteen characters", kAdapter, Submission("13800000000", "abcdefghijklm"),
                  Gbk("登录密码长度不能小于5或大于12位数")},
        CheckCase{"six Chinese characters are 12 bytes", kAdapter,
                  Submission("13800000000", Gbk("六个中文字符")), ""},
        CheckCase{"seven Chinese characters are 14 bytes", kAdapter,
                  Submission("13800000000", Gbk("七个中文的字符")),
                  Gbk("登录密码长度不能小于5或大于12位数")},
        CheckCase{"a quote cuts the password", kAdapter, Submission("13800000000", "ab'cdefgh"),
                  Gbk("登录密码长度不能小于5或大于12位数")}),
    [](const testing::TestParamInfo<CheckCase>& info) {
        // gtest names allow only letters, digits and underscores, so every other label character
        // becomes '_'.
        std::string name;
        for (const char ch : std::string(info.param.label))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(SignInInputTest, ReadsBothTextsWithoutDecoding) {
    // Percent escapes are kept as written, not decoded.
    const SignInInput input = ReadSignInInput(Submission("13800000000", "pa%20ss"));
    EXPECT_EQ(input.phone, "13800000000");
    EXPECT_EQ(input.password, "pa%20ss");

    // The password's marker is the phone followed by "','": it is found after the phone.
    const SignInInput same = ReadSignInInput(Submission("12345678901", "12345678901x"));
    EXPECT_EQ(same.password, "12345678901x");

    EXPECT_TRUE(IsSignInSubmission(Submission("a", "b")));
    EXPECT_FALSE(IsSignInSubmission("https://u.example/user/login.html?ver=2"));
    EXPECT_FALSE(IsSignInSubmission("user://send('a','b')"));
}

TEST(SignInInputTest, ThePhoneCannotAddAFieldToTheBody) {
    LoginRequest request;
    request.adapterText = kAdapter;
    // "1&sign=x\r\n2" is 11 bytes, so it passes the length check while holding a separator, an
    // equals sign and a line break.
    request.input = ReadSignInInput(Submission("1&sign=x\r\n2", "secret1"));
    ASSERT_EQ(CheckSignIn(kAdapter, request.input), "");
    const std::string body = BuildLoginBody(request);
    // The separator, equals sign and line break are percent-encoded. The body still splits into
    // exactly its seven fields, with no injected sign field.
    EXPECT_TRUE(ContainsText(body, "&phone=1%26sign%3Dx%0D%0A2&phone_code=86&"));
    EXPECT_EQ(SplitText(body, "&").size(), 7u);
}

// ---- the login request as the service receives it, and its reply ----

constexpr char kGoodReply[] = R"({"code":200,"msg":"登录成功","data":{"phone_num":"13800000000",)"
                              R"("loginSign":"tok-123","vip_level":2,"tstime":1546675200,)"
                              R"("vip_expire_time":3000000000}})";

class SignInTest : public testing::Test {
  protected:
    // The identity uses GetDeviceId on the same adapter, so expected bodies can compute the uuid
    // field the same way.
    SignInTest() {
        identity_.adapterText = kAdapter;
        identity_.deviceId = GetDeviceId(kAdapter);
    }

    // Runs the worker to its end on a thread of its own, as the real wait does.
    static bool RunToEnd(std::function<void(std::stop_token)> work, std::chrono::milliseconds) {
        std::thread worker([&] { work(std::stop_token()); });
        worker.join();
        return true;
    }

    // Without a sign function, the body ends in sign=0, as the first request test shows.
    SignIn MakeSignIn(std::string userUrl, SignFunction sign = {}) {
        return SignIn(session_, identity_, std::move(userUrl), std::move(sign), RunToEnd);
    }

    bool Submit(SignIn& signIn, std::string_view phone, std::string_view password) {
        // Every status the sign-in reports is appended to statuses_. The first one reported is "",
        // as the refused-input and abandoned-worker tests show.
        return signIn.SubmitSignIn(Submission(phone, password),
                                   [this](std::string_view text) { statuses_.emplace_back(text); });
    }

    // "(none)" keeps a missing status apart from an empty one.
    std::string LastStatus() const { return statuses_.empty() ? "(none)" : statuses_.back(); }

    void SignInBefore() {
        // Stores an earlier session so that the failure tests can check that it survives. The jar
        // is then cleared, so only cookies set later are seen.
        session_.StoreSession("13900000000", "old-token", 1, 11, 22);
        jar_.cookies.clear();
    }

    // Members are built in declaration order: dir_ before the store that lives in it, and
    // settings_, store_ and jar_ before session_, which takes them by reference.
    test::TempDir dir_;
    SettingsStore store_{dir_ / "Norla" / "settings.reg", dir_ / "Norla" / "key"};
    PlayerSettings settings_;
    RecordingCookieJar jar_;
    AccountSession session_{settings_, store_, jar_, std::string(kCookieSite)};
    DeviceIdentity identity_;
    std::vector<std::string> statuses_;
    test::FixtureServer server_;
};

TEST_F(SignInTest, PostsTheBodyInTheServiceOrderWithSignZeroWithoutModule) {
    server_.Reply("/api/v2/login", kGoodReply, "application/json");
    SignIn signIn = MakeSignIn(server_.Url(""));
    Submit(signIn, "13800000000", "secret1");

    ASSERT_EQ(server_.RequestCount(), 1u);
    const test::RecordedRequest request = server_.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/v2/login");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded; charset=UTF-8");
    // The login request carries no cookie, even though the session's cookie jar exists.
    EXPECT_FALSE(request.HasHeader("Cookie"));
    // The password travels only as DigestHex. The field order is fixed, and sign=0 comes last when
    // there is no sign function.
    EXPECT_EQ(request.body, "channel=norlapc&mac=00:1C:42:A:5:BB&passwd=" + DigestHex("secret1") +
                                "&phone=13800000000&phone_code=86&uuid=" + GetDeviceId(kAdapter) +
                                "&sign=0");
}

TEST_F(SignInTest, SignsTheBodyWithoutItsSignPart) {
    server_.Reply("/api/v2/login", kGoodReply, "application/json");
    std::vector<std::string> signed_;
    // The sign function receives the body without its sign part, and its answer becomes the sign
    // field.
    SignIn signIn = MakeSignIn(server_.Url(""), [&signed_](const std::string& text) {
        signed_.push_back(text);
        return std::string("ABCDEF0123");
    });
    Submit(signIn, "13800000000", Gbk("六个中文字符"));

    const std::string unsignedBody =
        "channel=norlapc&mac=00:1C:42:A:5:BB&passwd=" + DigestHex(Gbk("六个中文字符")) +
        "&phone=13800000000&phone_code=86&uuid=" + GetDeviceId(kAdapter);
    ASSERT_EQ(signed_.size(), 1u);
    EXPECT_EQ(signed_[0], unsignedBody);
    EXPECT_EQ(server_.LastRequest().body, unsignedBody + "&sign=ABCDEF0123");
}

TEST_F(SignInTest, RefusedInputSendsNothing) {
    server_.Reply("/api/v2/login", kGoodReply, "application/json");
    SignIn signIn = MakeSignIn(server_.Url(""));
    // Input refused by the checks returns false before any request is made.
    EXPECT_FALSE(Submit(signIn, "1380000000", "secret1"));
    EXPECT_EQ(server_.RequestCount(), 0u);
    // The status is first cleared to "", then set to the failed check's text.
    EXPECT_EQ(statuses_, (std::vector<std::string>{"", Gbk("手机号只能是11位数")}));
}

TEST_F(SignInTest, AcceptedReplyStoresTheSessionAndSetsTheCookie) {
    server_.Reply("/api/v2/login", kGoodReply, "application/json");
    SignIn signIn = MakeSignIn(server_.Url(""));
    EXPECT_TRUE(Submit(signIn, "13800000000", "secret1"));

    EXPECT_EQ(LastStatus(), Gbk("登录成功"));
    EXPECT_EQ(settings_.phone, "13800000000");
    EXPECT_EQ(settings_.sessionId, "tok-123");
    EXPECT_EQ(settings_.userType, 2);
    EXPECT_EQ(settings_.tsTime, 1546675200);
    EXPECT_EQ(settings_.vipTime, 3000000000);
    ASSERT_EQ(jar_.cookies.size(), 1u);
    EXPECT_EQ(jar_.cookies[0].site, kCookieSite);
    EXPECT_EQ(jar_.cookies[0].name, "sessionid");
    EXPECT_EQ(jar_.cookies[0].data, "tok-123");

    // The stored values read back on the next run; the time above 2^31 comes back negative.
    EXPECT_EQ(store_.ReadSettingText("phone"), "13800000000");
    EXPECT_EQ(ReadSetting(store_, setting::kSessionId), "tok-123");
    EXPECT_EQ(ReadSetting(store_, setting::kUserType), 2);
    EXPECT_EQ(ReadWideSetting(store_, setting::kTsTime), 1546675200);
    EXPECT_EQ(ReadWideSetting(store_, setting::kVipTime), 3000000000 - 4294967296);
    // The token is kept protected on disk.
    EXPECT_EQ(test::ReadFile(store_.File()).find("tok-123"), std::string::npos);
}

struct ReplyCase {
    const char* label;
    std::string reply;
    std::string status;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.label;
}

// Reuses the fixture's members with a reply case as the parameter.
class SignInReplyTest : public SignInTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(SignInReplyTest, FailedSignInLeavesTheSessionAsItWas) {
    SignInBefore();
    // Every case is served as text/html. Only the body decides the outcome.
    server_.Reply("/api/v2/login", GetParam().reply, "text/html");
    SignIn signIn = MakeSignIn(server_.Url(""));
    Submit(signIn, "13800000000", "secret1");

    EXPECT_EQ(LastStatus(), GetParam().status);
    // A failed sign-in leaves the stored session, the settings file and the cookie jar as they
    // were.
    EXPECT_EQ(settings_.sessionId, "old-token");
    EXPECT_EQ(settings_.phone, "13900000000");
    EXPECT_EQ(settings_.userType, 1);
    EXPECT_TRUE(jar_.cookies.empty());
    EXPECT_EQ(ReadSetting(store_, setting::kSessionId), "old-token");
}

// The first case keeps the service's own message. Every unreadable reply shows the connection
// failure instead: HTML, empty, cut off, or with a key not written exactly as expected.
INSTANTIATE_TEST_SUITE_P(
    Replies, SignInReplyTest,
    testing::Values(ReplyCase{"OtherCode",
                              R"({"code":1002,"msg":"密码错误","data":{"loginSign":"x"}})",
                              Gbk("密码错误")},
                    ReplyCase{"HtmlErrorPage", "<html><body>502 Bad Gateway</body></html>",
                              Gbk("连接服务器失败")},
                    ReplyCase{"EmptyReply", "", Gbk("连接服务器失败")},
                    // Cut off in transit: it names a code but reads as nothing.
                    ReplyCase{"CutReply", R"({"code":200,"msg":"登录成功","data":{"loginSi)",
                              Gbk("连接服务器失败")},
                    // Only the exact key text counts, valid JSON or not.
                    ReplyCase{"SpaceBeforeTheColon",
                              R"({"code" :200,"msg":"ok","data":{"loginSign":"x"}})",
                              Gbk("连接服务器失败")}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.label); });

TEST_F(SignInTest, NoServerAnswerShowsConnectionFailure) {
    std::string url;
    {
        // The server is destroyed at the end of the block, so the address points at nothing that
        // answers.
        test::FixtureServer gone;
        url = gone.Url("");
    }
    SignInBefore();
    SignIn signIn = MakeSignIn(url);
    // Submit still returns true because the earlier session remains signed in.
    EXPECT_TRUE(Submit(signIn, "13800000000", "secret1"));  // still the earlier session
    EXPECT_EQ(LastStatus(), Gbk("连接服务器失败"));
    EXPECT_EQ(settings_.sessionId, "old-token");
}

TEST_F(SignInTest, AcceptedReplyWithoutSignSignsOut) {
    SignInBefore();
    // Code 200 without a loginSign signs out: the session is emptied and the cookie is expired.
    server_.Reply("/api/v2/login", R"({"code":200,"msg":"ok","data":{"phone_num":"13800000000"}})",
                  "application/json");
    SignIn signIn = MakeSignIn(server_.Url(""));
    EXPECT_FALSE(Submit(signIn, "13800000000", "secret1"));
    EXPECT_EQ(settings_.sessionId, "");
    ASSERT_EQ(jar_.cookies.size(), 1u);
    EXPECT_EQ(jar_.cookies[0].data, kExpiredCookieData);
}

TEST_F(SignInTest, LateReplyOfAnAbandonedWorkerChangesNothing) {
    server_.Reply("/api/v2/login", kGoodReply, "application/json");
    std::thread late;
    // This runner starts the worker and returns false at once, as a wait that gave up, so the
    // reply arrives after Submit has returned.
    SignIn signIn(session_, identity_, server_.Url(""), {},
                  [&late](std::function<void(std::stop_token)> work, std::chrono::milliseconds) {
                      late = std::thread([work = std::move(work)] { work(std::stop_token()); });
                      return false;  // the wait gave up
                  });
    EXPECT_FALSE(Submit(signIn, "13800000000", "secret1"));
    // Joined before the checks, so the late reply has been handled when the asserts run.
    late.join();  // the reply has arrived by now

    // Only the initial "" status was reported, so the late reply changed neither the settings nor
    // the cookies.
    EXPECT_EQ(statuses_, std::vector<std::string>{""});
    EXPECT_EQ(settings_.sessionId, "");
    EXPECT_TRUE(jar_.cookies.empty());
    EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(SignInTest, SecretsNeverReachTheDiagnosticsLog) {
    const auto log = dir_ / "norla.log";
    ::setenv("NORLA_LOG", log.c_str(), 1);
    server_.Reply("/api/v2/login", kGoodReply, "application/json");
    SignIn signIn = MakeSignIn(server_.Url(""));
    Submit(signIn, "13800000000", "Pw-9x7z");
    session_.SignOut();
    ::unsetenv("NORLA_LOG");

    const std::string text = test::ReadFile(log);
    // The request's method and address are logged. The password, its digest and the token are not.
    EXPECT_NE(text.find("http: POST " + server_.Url("/api/v2/login")), std::string::npos);
    EXPECT_EQ(text.find("Pw-9x7z"), std::string::npos);
    EXPECT_EQ(text.find(DigestHex("Pw-9x7z")), std::string::npos);
    EXPECT_EQ(text.find("tok-123"), std::string::npos);
}

// ---- signing out ----

TEST_F(SignInTest, SignOutWritesEmptyValuesAndExpiresTheCookie) {
    SignInBefore();
    session_.SignOut();

    EXPECT_FALSE(session_.SignedIn());
    EXPECT_EQ(settings_.phone, "");
    EXPECT_EQ(settings_.userType, 0);
    EXPECT_EQ(settings_.tsTime, 0);
    EXPECT_EQ(settings_.vipTime, 0);
    const std::string file = test::ReadFile(store_.File());
    // Sign-out writes each value as empty or as dword zero in the file, instead of removing it.
    for (const char* line : {"\"phone\"=\"\"", "\"sessionid\"=\"\"", "\"tstime\"=dword:00000000",
                             "\"viptime\"=dword:00000000", "\"usertype\"=dword:00000000"})
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
    ASSERT_EQ(jar_.cookies.size(), 1u);
    EXPECT_EQ(jar_.cookies[0].site, kCookieSite);
    EXPECT_EQ(jar_.cookies[0].name, "sessionid");
    // The cookie is expired by setting data that names an expiry date in 1970.
    EXPECT_EQ(jar_.cookies[0].data, "; expires=Thu, 01-Jan-1970 00:00:00 GMT");
}

}  // namespace
}  // namespace norla
