#include "player/account/AccountSession.h"

#include <gtest/gtest.h>

#include "tests/support/Fakes.h"

namespace norla {
namespace {

// At start the stored session reaches the browser as the cookie of the service's page site; a
// signed-out start sets nothing (an empty "sessionid" would read as a session to the pages).
TEST(HandSessionToBrowserTest, OnlyAStoredSessionBecomesTheCookie) {
    PlayerSettings settings;
    settings.hosts.mobileUrl = "http://127.0.0.1:8080";
    test::RecordingCookieJar jar;
    HandSessionToBrowser(settings, jar);
    EXPECT_TRUE(jar.cookies.empty());

    settings.sessionId = "token-123";
    HandSessionToBrowser(settings, jar);
    ASSERT_EQ(jar.cookies.size(), 1u);
    EXPECT_EQ(jar.cookies[0].site, "http://127.0.0.1:8080");
    EXPECT_EQ(jar.cookies[0].name, "sessionid");
    EXPECT_EQ(jar.cookies[0].data, "token-123");
}

}  // namespace
}  // namespace norla
