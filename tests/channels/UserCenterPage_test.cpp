/*
 * Checks the text of the user center page. FormatServiceTime turns a service time into a GBK date
 * whose time part ends at its last non-zero field. BuildUserCenterPage fills the page from
 * PlayerSettings: the phone, a member kind picked by userType, expiry times or 未开通, and style and
 * image links on the host of the given address.
 */
#include "player/channels/UserCenterPage.h"

#include <gtest/gtest.h>

#include "player/core/PlayerSettings.h"
#include "player/core/Text.h"

namespace norla {
namespace {

constexpr int64_t kJan5th2019 = 1546646400;  // 2019-01-05 00:00:00

// The expectations read as UTC, with kJan5th2019 at midnight. A time part, once started, keeps its
// zero fields up to the last non-zero one, as in 0时0分7秒.
TEST(FormatServiceTimeTest, TimePartStopsAtItsLastNonZeroField) {
    struct Case {
        int64_t seconds;
        const char* expected;
    } cases[] = {
        {kJan5th2019, "2019年1月5日"},
        {kJan5th2019 + 8 * 3600, "2019年1月5日8时"},
        {kJan5th2019 + 8 * 3600 + 5 * 60, "2019年1月5日8时5分"},
        {kJan5th2019 + 7, "2019年1月5日0时0分7秒"},
        {kJan5th2019 + 23 * 3600 + 60, "2019年1月5日23时1分"},
        {1, "1970年1月1日0时0分1秒"},
        // Only the low 32 bits count, as a signed number.
        {(int64_t{1} << 32) + kJan5th2019, "2019年1月5日"},
        {0xFFFFFFFFLL, "1969年12月31日23时59分59秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FormatServiceTime(c.seconds), Gbk(c.expected));
    }
}

TEST(BuildUserCenterPageTest, SignedOut) {
    const std::string page = BuildUserCenterPage(PlayerSettings{}, "https://u.example.invalid");
    EXPECT_TRUE(ContainsText(page, Gbk("<span id=\"phone\">您还未登录</span>")));
    EXPECT_TRUE(ContainsText(page, Gbk("<span>游客有效时间<br>未开通</span>")));
    EXPECT_TRUE(ContainsText(page, Gbk("<span>私人影院有效时间<br>未开通</span>")));
    EXPECT_TRUE(ContainsText(page, "href=\"#user://logout\""));
    // No "{#" marker may be left unfilled.
    EXPECT_FALSE(ContainsText(page, "{#"));
}

TEST(BuildUserCenterPageTest, SignedInMemberOnTheUserHost) {
    PlayerSettings session;
    session.phone = "13800000000";
    session.userType = 2;
    session.vipTime = kJan5th2019 + 8 * 3600;
    // A negative tsTime shows as not opened.
    session.tsTime = -5;
    const std::string page = BuildUserCenterPage(session, "http://127.0.0.1:8080/api/v2");
    EXPECT_TRUE(ContainsText(page, "<span id=\"phone\">13800000000</span>"));
    EXPECT_TRUE(ContainsText(page, Gbk("<span>季会员有效时间<br>2019年1月5日8时</span>")));
    EXPECT_TRUE(ContainsText(page, Gbk("<span>私人影院有效时间<br>未开通</span>")));
    // Links keep the address's scheme, host and port, drop its /api/v2 path and add /user/css/.
    EXPECT_TRUE(ContainsText(page, "href=\"http://127.0.0.1:8080/user/css/weui.css\""));
    EXPECT_TRUE(ContainsText(page, "href=\"http://127.0.0.1:8080/user/css/public.css\""));
    EXPECT_TRUE(ContainsText(page, "src=\"http://127.0.0.1:8080/user/css/avatar_big.jpg\""));
}

TEST(BuildUserCenterPageTest, MemberKinds) {
    PlayerSettings session;
    const std::pair<int32_t, const char*> kinds[] = {
        {1, "月会员"}, {2, "季会员"}, {3, "年会员"}, {4, "游客"}, {0, "游客"}};
    for (const auto& [type, name] : kinds) {
        session.userType = type;
        EXPECT_TRUE(ContainsText(BuildUserCenterPage(session, "https://u"),
                                 Gbk(std::string("<span>") + name + "有效时间")))
            << type;
    }
}

TEST(IsSignOutLinkTest, AnywhereInTheAddress) {
    // The sign-out mark is found even after the fragment '#'.
    EXPECT_TRUE(IsSignOutLink("norla://local/page.html#user://logout"));
    EXPECT_FALSE(IsSignOutLink("norla://local/page.html#user://login"));
}

}  // namespace
}  // namespace norla
