/*
 * Tests LinkRouter, which reads the fragment after "#" in a browser address and calls at most one
 * LinkActions action. The actions are: local or server page, sign-in, user center, vod parsing,
 * play with a decoded title, or star. RecordingLinkActions logs each call as text joined by "; ".
 * OnBrowserBeforeNavigate also drops an address holding a control character, and drops links that
 * arrive within 1000 ms of the last accepted link, timed by an injected clock. The page's origin
 * travels with play links, and a service page cannot star.
 */
#include "player/channels/LinkRouter.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"
#include "tests/support/RecordingLinkActions.h"

namespace norla {
namespace {

using test::RecordingLinkActions;

struct RouteCase {
    const char* label;
    const char* address;
    const char* actions;
};

class RouteLinkTest : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteLinkTest, Routes) {
    RecordingLinkActions actions;
    // A clock fixed at 0 is enough, because RouteLink is called directly and no pause is involved.
    LinkRouter router(actions, [] { return int64_t{0}; });
    router.RouteLink(GetParam().address, AddressOrigin::User);
    EXPECT_EQ(actions.Log(), GetParam().actions);
}

// In play links, "|$|" between sources becomes "#", and only %20 in the title is decoded. A Play
// holding only a space still plays with an empty address. vod gets the whole fragment, later "#"
// and "$" included. A star takes digits only, and 99999999999 is rejected as out of range.
INSTANTIATE_TEST_SUITE_P(
    Fragments, RouteLinkTest,
    testing::Values(
        RouteCase{"LocalList", "about:blank#user://mytv", "ismytv 1; local page"},
        RouteCase{"ServerList", "http://m/list.html#user://chlist?x", "ismytv 0; server page"},
        RouteCase{"SignIn", "about:blank#user://login", "sign-in"},
        RouteCase{"UserCenter", "about:blank#user://userinfo", "user center"},
        RouteCase{"UnknownUserLink", "about:blank#user://logout", ""},
        RouteCase{"VodTakesWholeFragment", "http://m/a#vod:abc#2$HD", "parsed [vod:abc#2$HD]"},
        RouteCase{"PlayLink", "about:blank#open('CCTV%201').Play('tvbus://a|$|tvbus://b').Num('3')",
                  "play [tvbus://a#tvbus://b] [CCTV 1]"},
        RouteCase{"OnlySpacesAreDecoded", "x#open('%20A%2FB%20').Play('u')", "play [u] [ A%2FB ]"},
        RouteCase{"VideoForm", "http://m/#VideoName('N').VideoPlay('p2p://q')",
                  "play [p2p://q] [N]"},
        RouteCase{"EmptyAddressStillPlays", "x#open('N').Play(' ')", "play [] [N]"},
        RouteCase{"OpenWithoutPlay", "about:blank#open('N').Num('1')", ""},
        RouteCase{"VideoNameWithoutVideoPlay", "x#VideoName('N')", ""},
        RouteCase{"Unknown", "about:blank#top", ""},
        RouteCase{"Star", "norla://local/page.html#user://favorite/42", "star 42"},
        // The number is all the page may say; anything else is not a star link.
        RouteCase{"StarWithoutNumber", "x#user://favorite/", ""},
        RouteCase{"StarNegative", "x#user://favorite/-3", ""},
        RouteCase{"StarWithText", "x#user://favorite/4,CCTV,tvbus://a", ""},
        RouteCase{"StarOutOfRange", "x#user://favorite/99999999999", ""}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.label); });

TEST(RouteLinkTest, ChineseTitleSurvives) {
    RecordingLinkActions actions;
    // Built without a clock argument; the GBK bytes of the title pass through unchanged while %20
    // becomes a space.
    LinkRouter router(actions);
    router.RouteLink(Gbk("x#open('中央%20一台').Play('tvbus://a')"), AddressOrigin::User);
    EXPECT_EQ(actions.Log(), Gbk("play [tvbus://a] [中央 一台]"));
}

// The link accepted at 5000 blocks the sign-in at 5999, and the same link is accepted again at
// 6000, so the pause lasts 1000 ms from the last accepted link and a dropped one does not restart
// it.
TEST(OnBrowserBeforeNavigateTest, LinksWithinASecondOfAnAcceptedOneAreDropped) {
    RecordingLinkActions actions;
    int64_t now = 5000;
    LinkRouter router(actions, [&now] { return now; });
    const std::string link = "about:blank#open('A').Play('u')";

    router.OnBrowserBeforeNavigate(link, AddressOrigin::User);
    now += 999;
    router.OnBrowserBeforeNavigate("about:blank#user://login", AddressOrigin::User);
    EXPECT_EQ(actions.Log(), "play [u] [A]");

    now += 1;  // the pause has run out
    router.OnBrowserBeforeNavigate(link, AddressOrigin::User);
    EXPECT_EQ(actions.Log(), "play [u] [A]; play [u] [A]");
}

// An address with no fragment, or with nothing before "#", triggers no action and starts no pause,
// so the sign-in right after it is still routed.
TEST(OnBrowserBeforeNavigateTest, AddressesWithoutFragmentPassAndStartNoPause) {
    RecordingLinkActions actions;
    int64_t now = 0;
    LinkRouter router(actions, [&now] { return now; });
    router.OnBrowserBeforeNavigate("http://m/list.html", AddressOrigin::User);
    router.OnBrowserBeforeNavigate("#open('A').Play('u')",
                                   AddressOrigin::User);  // nothing before "#"
    router.OnBrowserBeforeNavigate("about:blank#user://login", AddressOrigin::User);
    EXPECT_EQ(actions.Log(), "sign-in");

    // An accepted link that matches no row still starts the pause.
    now = 10000;
    router.OnBrowserBeforeNavigate("about:blank#top", AddressOrigin::User);
    now += 500;
    router.OnBrowserBeforeNavigate("about:blank#user://login", AddressOrigin::User);
    EXPECT_EQ(actions.Log(), "sign-in");
}

// From a service page, the play is marked as coming from the service and the star link is ignored.
TEST(OnBrowserBeforeNavigateTest, ThePagesOriginTravelsWithItsPlayLinks) {
    RecordingLinkActions actions;
    LinkRouter router(actions, [] { return int64_t{0}; });
    router.RouteLink("http://m/#open('A').Play('file:///x.ts')", AddressOrigin::Service);
    EXPECT_EQ(actions.Log(), "play [file:///x.ts] [A] from the service");
    // The favorites file is the user's: a service page cannot write to it.
    router.RouteLink("http://m/#user://favorite/1", AddressOrigin::Service);
    EXPECT_EQ(actions.Log(), "play [file:///x.ts] [A] from the service");
}

// A line break or another control character could add a command to an engine's input or a
// header to a request: such an address is dropped whole and starts no pause.
TEST(OnBrowserBeforeNavigateTest, AddressesWithControlCharactersAreDropped) {
    // All five bad addresses hold a newline, carriage return, NUL, DEL or tab. Each is ignored at
    // time 0 without starting a pause, so the sign-in that follows at the same moment still goes
    // through.
    RecordingLinkActions actions;
    LinkRouter router(actions, [] { return int64_t{0}; });
    for (const std::string& bad :
         std::vector<std::string>{"x#open('A').Play('http://h/a\nb')", "x#user://login\r",
                                  std::string("x#open('A').Play('u") + '\0' + "')",
                                  "x#open('A').Play('u\x7f')", "x#open('A').Play('u\tv')"})
        router.OnBrowserBeforeNavigate(bad, AddressOrigin::User);
    EXPECT_EQ(actions.Log(), "");
    router.OnBrowserBeforeNavigate("x#user://login", AddressOrigin::User);
    EXPECT_EQ(actions.Log(), "sign-in");
}

}  // namespace
}  // namespace norla
