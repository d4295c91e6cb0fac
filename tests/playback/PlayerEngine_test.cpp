/*
 * Tests PlayerEngine against RecordingEngine, a fake MediaEngine that logs each call that changes
 * something as one text line and keeps configuration values in a map. Each test drives the wrapper
 * and compares the log with the exact expected sequence, so both order and values count. The cases
 * cover creation, opening a source with its header, agent, referer and cookie settings, retrying,
 * passing calls through, and doing nothing when the engine has no window. The getters return fixed
 * numbers, so the tests can tell a forwarded answer from one the wrapper made up itself.
 */
#include "player/playback/PlayerEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "player/core/Text.h"

namespace norla {
namespace {

// Records every call as one line, in order, and keeps configuration values as the real engine
// keeps them between opens.
class RecordingEngine : public MediaEngine {
  public:
    // Logs its parent and geometry, and succeeds only while `window` is nonzero. Setting `window`
    // to 0 makes creation fail on purpose.
    bool Create(NativeWindow parent, int32_t x, int32_t y, int32_t width, int32_t height,
                MediaEngineListener*) override {
        Call("Create " + std::to_string(parent) + " " + std::to_string(x) + " " +
             std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
        return window != 0;
    }
    NativeWindow GetWindow() const override { return window; }
    void Move(int32_t, int32_t, int32_t width, int32_t height) override {
        Call("Move " + std::to_string(width) + " " + std::to_string(height));
    }
    int32_t OpenA(std::string_view address) override {
        return Call("OpenA " + std::string(address));
    }
    int32_t Close() override { return Call("Close"); }
    int32_t Play() override { return Call("Play"); }
    int32_t Pause() override { return Call("Pause"); }
    std::string GetVersion() const override { return "fake"; }
    int32_t SetCustomLogo(std::string_view picture) override {
        return Call("SetCustomLogo " + std::string(picture));
    }
    // Always 5, so a 0 from the wrapper, as the inert test expects, shows that the wrapper
    // answered without asking the engine.
    int32_t GetState() const override { return 5; }
    int32_t GetDuration() const override { return 3000; }
    int32_t GetPosition() const override { return 1000; }
    int32_t SetPosition(int32_t ms) override { return Call("SetPosition " + std::to_string(ms)); }
    int32_t GetVideoWidth() const override { return 640; }
    int32_t GetVideoHeight() const override { return 480; }
    int32_t GetVolume() const override { return 95; }
    int32_t SetVolume(int32_t volume) override {
        return Call("SetVolume " + std::to_string(volume));
    }
    int32_t GetBufferProgress() const override { return 100; }
    // Reads through operator[], so an id that was never set reads as an empty string and is
    // inserted into the map.
    std::string GetConfigA(int32_t id) override { return config[id]; }
    // Stores the value before logging, so later GetConfig calls and direct checks of `config` see
    // the last value written, even across opens.
    int32_t SetConfigA(int32_t id, std::string_view value) override {
        config[id] = std::string(value);
        return Call("SetConfig " + std::to_string(id) + " " + std::string(value));
    }
    void Destroy() override { Call("Destroy"); }

    // Every logged call reports 0.
    int32_t Call(std::string line) {
        calls.push_back(std::move(line));
        return 0;
    }

    // Nonzero by default so Create succeeds. The creation test expects Window() to report this 77.
    NativeWindow window = 77;
    std::vector<std::string> calls;
    std::map<int32_t, std::string> config;
};

using Lines = std::vector<std::string>;

std::string FileName(std::string_view address) {
    return std::string(address.substr(address.rfind('/') + 1));
}

// Creation puts the engine window at 0,0 with the given size, so the 764 x 500 area becomes
// "Create 9 0 0 764 500". The logo is set next, then a fixed startup configuration is sent in
// exactly this order.
TEST(PlayerEngineTest, CreationShowsTheLogoAndSendsTheStartupConfiguration) {
    RecordingEngine engine;
    PlayerEngine player(&engine);
    ASSERT_TRUE(player.CreateInPlayerArea(9, 764, 500, nullptr, "LOGO"));
    EXPECT_EQ(player.Window(), 77u);
    EXPECT_EQ(engine.calls,
              (Lines{"Create 9 0 0 764 500", "SetCustomLogo LOGO", "SetConfig 33 0",
                     "SetConfig 105 0", "SetConfig 201 3", "SetConfig 602 1", "SetConfig 1102 3",
                     "SetConfig 606 45", "SetConfig 607 45", "SetConfig 613 ;26;;",
                     "SetConfig 3 {09571A4B-F1FE-4C60-9760-DE6D310C7C31}"}));
}

// A failed Create is the only logged call. After it, OpenSource, SetVolume and ReloadCodecs send
// nothing, GetState gives 0 instead of the fake's 5, and GetConfig gives an empty string.
TEST(PlayerEngineTest, WithoutAnEngineWindowEveryLaterCallIsInert) {
    RecordingEngine engine;
    engine.window = 0;
    PlayerEngine player(&engine);
    EXPECT_FALSE(player.CreateInPlayerArea(9, 764, 500, nullptr, "LOGO"));
    PlayRecord record{"http://127.0.0.1/live.m3u8", "", "", "", "", "t"};
    player.OpenSource(record, nullptr);
    player.SetVolume(50);
    player.ReloadCodecs();
    EXPECT_EQ(engine.calls, (Lines{"Create 9 0 0 764 500"}));
    EXPECT_EQ(player.GetState(), 0);
    EXPECT_EQ(player.GetConfig(EngineConfig::SoundChannel), "");
    // A wrapper with no engine at all behaves the same.
    PlayerEngine none;
    EXPECT_FALSE(none.Create(1, 0, 0, 10, 10, nullptr));
    EXPECT_EQ(none.GetDuration(), 0);
}

// One parameterised open: the record to open, the lines expected in the middle of the sequence,
// and the title the record should end with.
struct OpenCase {
    const char* name;
    PlayRecord record;
    Lines expected;  // the configuration lines between "SetConfig 1103 200" and 1111
    const char* title;
};

// Prints only the case name, so gtest's output names the case instead of dumping the struct's
// bytes.
void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenSourceTest : public testing::TestWithParam<OpenCase> {};

// Every open starts with Close and the two fixed settings, and ends with "SetConfig 1111 none" and
// OpenA of the address. The log is cleared after Create, so the startup lines are not counted
// here.
TEST_P(OpenSourceTest, ClosesConfiguresAndOpens) {
    const OpenCase& c = GetParam();
    RecordingEngine engine;
    PlayerEngine player(&engine);
    ASSERT_TRUE(player.Create(9, 0, 0, 10, 10, nullptr));
    engine.calls.clear();
    PlayRecord record = c.record;
    player.OpenSource(record, FileName);

    Lines expected{"Close", "SetConfig 1102 1", "SetConfig 1103 200"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back("SetConfig 1111 none");
    expected.push_back("OpenA " + record.address);
    EXPECT_EQ(engine.calls, expected);
    EXPECT_EQ(record.title, c.title);
}

// The agent line sent when the record's agent field is empty.
const std::string kDefaultAgentLine = "SetConfig 1108 " + std::string(kDefaultUserAgent);

// The first case sets all four settings, including 1112 for "Host=cdn.example". When the fields
// are empty, the default agent is used and the 1106 and 1105 lines are still sent, with empty
// values. A header with no '=' ("cdn.example") sends no 1112 line. An empty title is filled from
// FileName, and a given title ("B") is kept.
INSTANTIATE_TEST_SUITE_P(
    Records, OpenSourceTest,
    testing::Values(OpenCase{"AllFields",
                             {"http://127.0.0.1/a/live.m3u8", "Host=cdn.example", "UA/1",
                              "http://r/", "sid=1", "Channel"},
                             {"SetConfig 1108 UA/1", "SetConfig 1106 http://r/",
                              "SetConfig 1105 sid=1", "SetConfig 1112 Host=cdn.example"},
                             "Channel"},
                    OpenCase{"EmptyFieldsUseTheDefaultAgentAndEmptyTexts",
                             {"http://127.0.0.1/a/live.m3u8", "", "", "", "", ""},
                             {kDefaultAgentLine, "SetConfig 1106 ", "SetConfig 1105 "},
                             "live.m3u8"},
                    OpenCase{"APlainHostIsNoHeader",
                             {"http://127.0.0.1/a/b.ts", "cdn.example", "", "", "", "B"},
                             {kDefaultAgentLine, "SetConfig 1106 ", "SetConfig 1105 "},
                             "B"}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// The engine itself forgets the first source's header at the Close of the second open.
TEST(PlayerEngineTest, APlainHostSendsNoHeaderOfItsOwn) {
    // The fake never clears its map, so a second open with a plain header that sends no 1112
    // leaves the first value in place.
    RecordingEngine engine;
    PlayerEngine player(&engine);
    ASSERT_TRUE(player.Create(9, 0, 0, 10, 10, nullptr));
    PlayRecord first{"http://127.0.0.1/one.ts", "X-Token=abc", "", "", "", "1"};
    player.OpenSource(first, FileName);
    PlayRecord second{"http://127.0.0.1/two.ts", "plainhost", "", "", "", "2"};
    player.OpenSource(second, FileName);
    EXPECT_EQ(engine.config[1112], "X-Token=abc");
    // A Chinese title stays untouched; a missing one is made from the address.
    PlayRecord third{"http://127.0.0.1/three.ts", "", "", "", "", Gbk("频道")};
    player.OpenSource(third, FileName);
    EXPECT_EQ(third.title, Gbk("频道"));
}

// Retry sends only the address as the 1106 value, then reopens, with no Close. The cookie set by
// the first open (1105 "c=1") stays stored.
TEST(PlayerEngineTest, RetrySendsTheAddressAsRefererWithoutClosing) {
    RecordingEngine engine;
    PlayerEngine player(&engine);
    ASSERT_TRUE(player.Create(9, 0, 0, 10, 10, nullptr));
    PlayRecord record{"http://127.0.0.1/live.m3u8", "", "", "http://page/", "c=1", "t"};
    player.OpenSource(record, FileName);
    engine.calls.clear();
    player.Retry(record.address);
    EXPECT_EQ(engine.calls, (Lines{"SetConfig 1106 http://127.0.0.1/live.m3u8",
                                   "OpenA http://127.0.0.1/live.m3u8"}));
    EXPECT_EQ(engine.config[1105], "c=1");
}

// A copy drives the same engine, so what the copy sets is read back through the original.
// ReloadCodecs logs id 19 with an empty value, and SoundChannel maps to id 404. After Destroy,
// IsCreated reports false.
TEST(PlayerEngineTest, PassesOperationsThrough) {
    RecordingEngine engine;
    PlayerEngine player(&engine);
    ASSERT_TRUE(player.Create(9, 0, 0, 10, 10, nullptr));
    engine.calls.clear();
    PlayerEngine copy = player;  // copies share the engine
    copy.Move(0, 0, 800, 450);
    copy.SetPosition(42000);
    copy.ReloadCodecs();
    copy.SetConfig(EngineConfig::SoundChannel, "2");
    EXPECT_EQ(player.GetConfig(EngineConfig::SoundChannel), "2");
    EXPECT_EQ(player.GetVideoWidth(), 640);
    player.Destroy();
    EXPECT_EQ(engine.calls, (Lines{"Move 800 450", "SetPosition 42000", "SetConfig 19 ",
                                   "SetConfig 404 2", "Destroy"}));
    EXPECT_FALSE(player.IsCreated());
}

}  // namespace
}  // namespace norla
