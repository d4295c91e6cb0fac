/*
 * Tests the play path for a channel or file address. Resolving a network address stops the
 * engines, asks a resolver, stops again, then opens the result or answers it as a result code.
 * Short resolved addresses count as codes and become status texts, dialogs, sign-in or open calls
 * depending on the session. Fixtures log every port call in order, so tests check which steps run
 * and in what sequence, and what the PlayRecord holds after a wait during which the session or
 * title may change. Smaller tests cover local-address checks and titles taken from addresses.
 */
#include "player/sources/PlayService.h"

#include <gtest/gtest.h>

#include "player/core/Text.h"
#include "tests/support/Fakes.h"

namespace norla {
namespace {

TEST(PlayServiceTest, BeginClearsRequestFieldsButKeepsTitle) {
    // The fields are address, host, uagent, referer, cookie and title, in that order.
    PlayRecord record{"old", "h=1", "ua", "ref", "c=1", "Title"};
    std::string lastAddress = "previous";
    BeginPlaySource("http://new/a.m3u8", record, lastAddress);
    EXPECT_EQ(lastAddress, "http://new/a.m3u8");
    EXPECT_EQ(record.address, "http://new/a.m3u8");
    EXPECT_EQ(record.host, "");
    EXPECT_EQ(record.uagent, "");
    EXPECT_EQ(record.referer, "");
    EXPECT_EQ(record.cookie, "");
    EXPECT_EQ(record.title, "Title");
}

TEST(PlayServiceTest, LocalAddresses) {
    EXPECT_TRUE(IsLocalAddress("/home/user/a.mp4"));
    EXPECT_TRUE(IsLocalAddress("file:///home/user/a.mp4"));
    // A UNC path counts as local.
    EXPECT_TRUE(IsLocalAddress("\\\\server\\share\\a.mp4"));
    // The file: scheme is matched case-sensitively.
    EXPECT_FALSE(IsLocalAddress("FILE:///a.mp4"));
    EXPECT_FALSE(IsLocalAddress("http://host/a.mp4"));
    // A bare name with no slash or scheme is not local.
    EXPECT_FALSE(IsLocalAddress("a.mp4"));
    EXPECT_FALSE(IsLocalAddress(""));
}

TEST(PlayServiceTest, TitleFromAddress) {
    struct Case {
        std::string address;
        bool keepQuery;
        std::string title;
    };
    // The title is the part after the last slash or backslash. When a query is cut off at '?', the
    // title is also lowered, while a name without a query keeps its case. A trailing slash gives
    // an empty title. In the last case the part after the last slash is "C?d", cut to "C" and
    // lowered to "c", even though that slash sits in the query.
    const Case cases[] = {
        {"http://h/live/Stream.M3U8?token=A&b=2", false, "stream.m3u8"},
        {"http://h/live/Stream.M3U8", false, "Stream.M3U8"},
        {"http://h/live/Stream.M3U8?token=A", true, "Stream.M3U8?token=A"},
        {"C:\\Videos\\Clip.MP4", false, "Clip.MP4"},
        {"/home/user/Clip.mp4", false, "Clip.mp4"},
        {"noslash", false, "noslash"},
        {"http://h/dir/", false, ""},
        {"http://h/a?x=/b/C?d", false, "c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitleFromAddress(c.address, c.keepQuery), c.title) << c.address;
    }
}

TEST(PlayServiceTest, TitleKeepsTwoByteCharactersWhoseSecondByteIsBackslash) {
    // 0x5C as the trail byte of a GBK character is no path separator.
    const std::string name = Gbk("淺.mp4");
    ASSERT_EQ(name[1], '\\');
    // Splitting on that byte would keep only part of the name; the whole name must come back.
    EXPECT_EQ(TitleFromAddress("/music/" + name, false), name);
}

struct ResultCase {
    const char* name;
    std::string address;
    std::string sessionId;
    std::vector<MessageAnswer> answers;
    PlayResult result;
    const char* status;  // UTF-8, "" for none
    // How many times the sign-in port must run.
    int signIns;
    int opens;
    std::vector<std::string> captions;  // UTF-8, in order
};

class PlayResultTest : public testing::TestWithParam<ResultCase> {};

TEST_P(PlayResultTest, Reacts) {
    const ResultCase& c = GetParam();
    test::FakeStatusLine status;
    test::FakeDialogs dialogs;
    // The dialogs give these answers in order, one per question shown.
    dialogs.answers.assign(c.answers.begin(), c.answers.end());
    int signIns = 0;
    int opens = 0;
    // The ports are the status line, the dialogs, a sign-in action and an open action; the
    // counters record how often each action runs.
    PlayResultPorts ports{status, dialogs, [&] { ++signIns; }, [&] { ++opens; }};
    PlayRecord record;
    record.address = c.address;

    EXPECT_EQ(AnswerPlayResult(record, c.sessionId, ports), c.result);

    // *c.status tests whether the expected text is non-empty.
    if (*c.status) {
        EXPECT_EQ(status.texts, std::vector<std::string>{Gbk(c.status)});
    } else {
        EXPECT_TRUE(status.texts.empty());
    }
    EXPECT_EQ(signIns, c.signIns);
    EXPECT_EQ(opens, c.opens);
    std::vector<std::string> captions;
    for (const test::ShownMessage& shown : dialogs.shown)
        captions.push_back(ToUtf8(shown.caption));
    EXPECT_EQ(captions, c.captions);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PlayResultTest,
    testing::Values(
        ResultCase{
            "Empty", "", "s", {}, PlayResult::NoAddress, "当前频道获取播放地址失败", 0, 0, {}},
        ResultCase{"TenBytesOpen", "rtmp://h/a", "", {}, PlayResult::Opened, "", 0, 1, {}},
        ResultCase{"NineBytesAreACode", "rtmp://h/", "", {}, PlayResult::ResultCode, "", 0, 0, {}},
        ResultCase{"TooManyDevices",
                   "400",
                   "s",
                   {},
                   PlayResult::ResultCode,
                   "此帐号绑定登录已超过最大限制设备数！",
                   0,
                   0,
                   {}},
        ResultCase{"SignIn", "401", "s", {}, PlayResult::ResultCode, "", 1, 0, {}},
        ResultCase{"Expired",
                   "402",
                   "s",
                   {},
                   PlayResult::ResultCode,
                   "播放授权已超过24小时请重新启动软件！",
                   0,
                   0,
                   {}},
        ResultCase{"NoRightSignedOut", "403", "", {}, PlayResult::ResultCode, "", 1, 0, {}},
        ResultCase{"NoRightDeclined",
                   "403",
                   "s",
                   {MessageAnswer::No},
                   PlayResult::ResultCode,
                   "",
                   0,
                   0,
                   {"权限不足"}},
        ResultCase{"NoRightAccepted",
                   "403",
                   "s",
                   {MessageAnswer::Yes},
                   PlayResult::ResultCode,
                   "",
                   0,
                   0,
                   {"权限不足", "慎重提示"}},
        ResultCase{"NoAddress",
                   "404",
                   "s",
                   {},
                   PlayResult::ResultCode,
                   "当前频道获取播放地址失败！",
                   0,
                   0,
                   {}},
        ResultCase{"YearlyOnly",
                   "406",
                   "s",
                   {},
                   PlayResult::ResultCode,
                   "此频道属[年会员专享]当前账号权限不够！",
                   0,
                   0,
                   {}},
        ResultCase{
            "Special", "999", "s", {}, PlayResult::ResultCode, "特殊频道暂不对外开放！", 0, 0, {}},
        ResultCase{"Unknown", "500", "s", {}, PlayResult::ResultCode, "", 0, 0, {}}),
    [](const testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

TEST(PlayResultTest, NoRightQuestionsAreWordedAndShapedAsAsked) {
    test::FakeStatusLine status;
    test::FakeDialogs dialogs;
    dialogs.answers = {MessageAnswer::Yes};
    // The sign-in and open actions do nothing here; only the dialogs are checked.
    PlayResultPorts ports{status, dialogs, [] {}, [] {}};
    PlayRecord record;
    record.address = "403";
    AnswerPlayResult(record, "session", ports);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(ToUtf8(dialogs.shown[0].text), "账号无权限观看此频道，是否要开通？");
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(dialogs.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ToUtf8(dialogs.shown[1].text), "您整的要开通？确定不是开玩笑？");
    EXPECT_EQ(dialogs.shown[1].icon, MessageIcon::None);
    EXPECT_EQ(dialogs.shown[1].buttons, MessageButtons::Ok);
}

class PlaySourceTest : public testing::Test {
  protected:
    PlaySourceTest() {
        ports.stopEngines = [this] { calls.push_back("stop engines"); };
        // Logs each request. When resolved is set, it answers with that address, "UA" as user
        // agent and its own title, and meanwhile changes record.title and session as work done
        // during the wait. Unset resolved stands for an abandoned resolution.
        ports.resolve = [this](PlayRecord request) -> std::optional<PlayRecord> {
            calls.push_back("resolve " + request.address);
            requests.push_back(request);
            if (!resolved)
                return std::nullopt;
            PlayRecord result = request;
            result.address = *resolved;
            result.uagent = "UA";
            result.title = "worker's title";
            record.title = "title set during the wait";
            session = "signed in during the wait";
            return result;
        };
        ports.stop = [this] { calls.push_back("stop"); };
        ports.sessionId = [this] { return session; };
    }

    test::FakeStatusLine status;
    test::FakeDialogs dialogs;
    std::vector<std::string> calls;
    std::vector<PlayRecord> requests;
    std::optional<std::string> resolved;
    std::string session;
    PlayRecord record{"old", "h=1", "ua", "ref", "c=1", "Channel"};
    std::string lastAddress;
    // The empty braces leave the remaining ports default; the constructor and the tests assign
    // them by name.
    PlaySourcePorts ports{{status, dialogs, [this] { calls.push_back("sign in"); },
                           [this] { calls.push_back("open " + record.address); }},
                          {},
                          {},
                          {},
                          {},
                          {}};
};

TEST_F(PlaySourceTest, NetworkAddressIsResolvedThenOpened) {
    resolved = "http://cdn.test/live.m3u8";
    EXPECT_EQ(PlaySource("http://h/channel", record, lastAddress, ports), PlayResult::Opened);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop engines", "resolve http://h/channel", "stop",
                                               "open http://cdn.test/live.m3u8"}));
    EXPECT_EQ(status.texts, std::vector<std::string>{Gbk("正在打开，请稍候……")});
    ASSERT_EQ(requests.size(), 1u);
    // Host and cookie were cleared from the request before it was resolved.
    EXPECT_EQ(requests[0].host, "");
    EXPECT_EQ(requests[0].cookie, "");
    EXPECT_EQ(lastAddress, "http://h/channel");
    EXPECT_EQ(record.uagent, "UA");
    // The title set during the wait is kept over the resolver's own title.
    EXPECT_EQ(record.title, "title set during the wait");
}

TEST_F(PlaySourceTest, RequestSupersededDuringItsWaitTouchesNothingMore) {
    resolved = "http://cdn.test/late.m3u8";
    // Reporting superseded after the wait drops the result: no stop, no open, and the record keeps
    // only what was set before resolving.
    ports.superseded = [] { return true; };
    EXPECT_EQ(PlaySource("http://h/channel", record, lastAddress, ports), PlayResult::Dropped);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop engines", "resolve http://h/channel"}));
    EXPECT_EQ(record.address, "http://h/channel");
    EXPECT_EQ(record.uagent, "");
    // The opening status text was shown before the wait and nothing more after it.
    EXPECT_EQ(status.texts.size(), 1u);
}

TEST_F(PlaySourceTest, AbandonedResolutionOpensTheRequestAddress) {
    // With resolved unset the resolver gives nothing, and the request's own address is opened with
    // the cleared fields.
    EXPECT_EQ(PlaySource("rtmp://h/live", record, lastAddress, ports), PlayResult::Opened);
    EXPECT_EQ(calls.back(), "open rtmp://h/live");
    EXPECT_EQ(record.host, "");
}

// A playlist entry's options travel in its address; the engine opens the address without them,
// and a service answer's own user agent wins.
TEST_F(PlaySourceTest, SourceOptionsOfTheAddressBecomeTheRequestHeaders) {
    // Options follow '|' as query pairs of header name and percent-encoded value.
    const std::string address = "http://h/live.m3u8|User-Agent=Box%2F2%20(Linux)&Referer=http://r/";
    EXPECT_EQ(PlaySource(address, record, lastAddress, ports), PlayResult::Opened);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop engines", "resolve http://h/live.m3u8", "stop",
                                               "open http://h/live.m3u8"}));
    EXPECT_EQ(record.uagent, "Box/2 (Linux)");
    EXPECT_EQ(record.referer, "http://r/");
    EXPECT_EQ(lastAddress, address);  // a replay keeps them

    calls.clear();
    resolved = "http://cdn.test/live.m3u8";
    // A resolver answer's "UA" replaces the option's user agent, while the referer from the
    // options stays.
    EXPECT_EQ(PlaySource(address, record, lastAddress, ports), PlayResult::Opened);
    EXPECT_EQ(record.uagent, "UA");
    EXPECT_EQ(record.referer, "http://r/");

    // For a local file the options are cut off too, and the path is opened as is, space included.
    EXPECT_EQ(PlaySource("/tmp/a b.ts|User-Agent=x", record, lastAddress, ports),
              PlayResult::Opened);
    EXPECT_EQ(calls.back(), "open /tmp/a b.ts");
}

TEST_F(PlaySourceTest, LocalFilesAreOpenedWithoutResolvingEvenWhenShort) {
    EXPECT_EQ(PlaySource("/tmp/a.ts", record, lastAddress, ports), PlayResult::Opened);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop engines", "stop", "open /tmp/a.ts"}));
    // The record ends with an empty title, not the former "Channel".
    EXPECT_EQ(record.title, "");
}

TEST_F(PlaySourceTest, ResultCodeIsAnsweredWithTheSessionAfterTheWait) {
    resolved = "403";
    // The resolver sets the session during the wait, so 403 is answered with the session read
    // afterwards.
    EXPECT_EQ(PlaySource("http://h/channel", record, lastAddress, ports), PlayResult::ResultCode);
    // Signed in by then: the question is asked instead of the sign-in window.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    // The code is answered after the stop, and nothing is opened.
    EXPECT_EQ(calls.back(), "stop");
}

TEST_F(PlaySourceTest, ReplayingTheLastAddressPassesAViewOfIt) {
    lastAddress = "http://h/again";
    resolved = "http://cdn.test/again.m3u8";
    // The address argument is lastAddress itself, which PlaySource also assigns. The request must
    // still carry the full address.
    PlaySource(lastAddress, record, lastAddress, ports);
    EXPECT_EQ(requests.at(0).address, "http://h/again");
}

}  // namespace
}  // namespace norla
