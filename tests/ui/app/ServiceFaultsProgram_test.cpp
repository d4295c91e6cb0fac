// The real player, signed in, while the service first answers garbage and then goes down: the
// channel page falls back to the local list with a notice, a sign-in ends at a message under its
// page, a service channel ends at the failure text, and the stored session outlives it all.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

#include "player/core/SettingsStore.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/program/PageProbe.h"
#include "tests/support/program/PlayerProgram.h"
#include "tests/support/program/Publisher.h"

using namespace Qt::StringLiterals;

namespace norla {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

const QString kNoticeShown =
    u"document.readyState == 'complete' && !!document.getElementById('notice') && "
    "document.querySelectorAll('a[onclick^=clickplay]').length == 1"_s;

// The service's sign-in page works; what it submits to does not.
constexpr char kSignInPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<form id="form" onsubmit="location.href = '#user://send(\'' + phone.value + '\',\'' +
    password.value + '\')'; return false;">
<input id="phone"><input id="password" type="password"><button type="submit">登录</button>
</form></body></html>)";

class ServiceFaultsProgramTest : public testing::Test {
  protected:
    // From the log position `from`, waits for `text`; true when it came.
    bool LogShowsAfter(size_t from, const std::string& text, int timeoutMs) {
        return QTest::qWaitFor([&] { return player.Log().find(text, from) != std::string::npos; },
                               timeoutMs);
    }
    // Types into the open sign-in page and submits it.
    bool SubmitSignIn() {
        if (!page.Attach(u"/user/login.html"_s) ||
            !page.WaitFor(u"document.readyState == 'complete' && !!document.getElementById("
                          "'password')"_s,
                          30000) ||
            !page.Click(u"#phone"_s)) {
            ADD_FAILURE() << "no sign-in form: " << page.PageUrls().join(u' ').toStdString();
            return false;
        }
        page.Evaluate(u"document.getElementById('phone').value = ''"_s);
        page.Type(u"13900000000"_s);
        if (!page.Click(u"#password"_s))
            return false;
        page.Evaluate(u"document.getElementById('password').value = ''"_s);
        page.Type(u"secret1"_s);
        return page.Click(u"button[type=submit]"_s);
    }
    // Plays an address as a second start hands it over; true once the player took it.
    bool Play(const std::string& address) {
        const size_t from = player.Log().size();
        return player.StartAgain({QString::fromStdString(address)}) == 0 &&
               LogShowsAfter(from, "play: " + address + "\n", 30000);
    }
    // Plays a service channel; true once the failure text showed.
    bool PlayServiceChannelFails() {
        const size_t from = player.Log().size();
        return Play("norla://news") &&
               LogShowsAfter(from, "engine: OpenA " + base + "/live/news.m3u8", 30000) &&
               LogShowsAfter(from, "status: 播放失败,没有可用的源", 30000);
    }

    test::Desktop desktop;
    test::PlayerProgram player;
    test::PageProbe page{player};
    std::string base;
};

TEST_F(ServiceFaultsProgramTest, GarbageThenDownFailsClearlyAndTheSessionIsKept) {
    const std::unique_ptr<test::Publisher> publisher = test::MakePublisher();
    ASSERT_NE(publisher, nullptr) << "cannot make the publisher's files with the project's tools";
    auto service = std::make_unique<test::FixtureServer>();
    base = service->Url("");
    // Pages come back as a broken gateway's, everything else as bytes of no format.
    const std::string garbage = std::string("\x1f\x8b\xff{\"code\":") + std::string(500, '\x01');
    service->On("*", ".*", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(garbage, "application/json");
    });
    service->On("*", ".*\\.html", [&](const httplib::Request&, httplib::Response& response) {
        response.status = 502;
        response.set_content(garbage, "text/html");
    });
    service->Reply("/user/login.html", kSignInPage, "text/html; charset=utf-8");

    WriteFile(player.Home() / "codecs/mediaplayer.ax", publisher->module);
    WriteFile(player.Home() / "tv.txt", "TV\nOne,http://127.0.0.1:9/live/1.m3u8\n");
    const fs::path settings = player.Config() / "Norla/settings.reg";
    WriteFile(settings,
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norla]\n"
              "\"updateurl\"=\"http://127.0.0.1:9\"\n\"userurl\"=\"" +
                  base + "\"\n\"mobileurl\"=\"" + base + "\"\n" + publisher->SettingsLine());
    {
        SettingsStore store(settings, player.Config() / "Norla/key");
        ASSERT_TRUE(store.WriteSettingText("phone", "13800000000"));
        ASSERT_TRUE(store.WriteProtectedText("sessionid", "kept-session"));
    }
    // The module resolves the service's channels to streams on the service.
    player.SetEnvironment(u"NORLA_DEMO_SERVICE"_s, QString::fromStdString(base));
    ASSERT_TRUE(player.Start());
    ASSERT_TRUE(player.WaitUntilUp()) << player.Log();

    // Garbage. The channel page: the local list, with the notice and a way to try again.
    ASSERT_TRUE(page.Attach(u"page.html"_s)) << page.PageUrls().join(u' ').toStdString();
    ASSERT_TRUE(page.WaitFor(kNoticeShown, 30000)) << player.Log();
    // A sign-in, asked for by the service's "session over" code: the reply is no answer, and the
    // window says so.
    ASSERT_TRUE(Play("norla://code/401")) << player.Log();
    size_t from = player.Log().size();
    ASSERT_TRUE(SubmitSignIn());
    EXPECT_TRUE(LogShowsAfter(from, "signin: 连接服务器失败", 30000)) << player.Log();
    // A play request: the stream the service named is garbage.
    EXPECT_TRUE(PlayServiceChannelFails()) << player.Log();

    // Down.
    service.reset();
    EXPECT_TRUE(PlayServiceChannelFails()) << player.Log();

    ASSERT_TRUE(player.Close()) << player.Log();
    SettingsStore after(settings, player.Config() / "Norla/key");
    EXPECT_EQ(after.ReadProtectedText("sessionid"), "kept-session");
    EXPECT_EQ(after.ReadSettingText("phone"), "13800000000");
    EXPECT_EQ(player.Log().find("kept-session"), std::string::npos) << "session in the log";
}

}  // namespace
}  // namespace norla
