#include "player/desktop/MprisValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player/platform/MediaEngine.h"

namespace norla {
namespace {

PlayerSnapshot Clip(EngineState state) {
    PlayerSnapshot snapshot;
    snapshot.engineState = StateValue(state);
    snapshot.mediaOpen = true;
    snapshot.video = true;
    snapshot.durationMs = 6000;
    snapshot.positionMs = 2000;
    snapshot.volume = 95;
    snapshot.address = "file:///home/user/clip.mp4";
    return snapshot;
}

TEST(MprisValues, StatusAndAbilitiesFollowTheEngineState) {
    struct Case {
        EngineState state;
        const char* status;
        bool canPause;
        bool canSeek;
        bool keepsScreenOn;
    };
    const Case cases[] = {
        {EngineState::Stopped, "Stopped", false, false, false},
        {EngineState::Opening, "Playing", true, true, false},
        {EngineState::Preparing, "Playing", true, true, false},
        {EngineState::Playing, "Playing", true, true, true},
        {EngineState::Pausing, "Paused", true, true, false},
        {EngineState::Paused, "Paused", true, true, false},
        {EngineState::Closing, "Stopped", false, false, false},
        {static_cast<EngineState>(42), "Stopped", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StateValue(c.state));
        const PlayerSnapshot snapshot = Clip(c.state);
        const MprisValues values = ToMprisValues(snapshot);
        EXPECT_EQ(values.playbackStatus, c.status);
        EXPECT_EQ(values.canPause, c.canPause);
        EXPECT_EQ(values.canSeek, c.canSeek);
        EXPECT_EQ(KeepsScreenOn(snapshot), c.keepsScreenOn);
        EXPECT_TRUE(values.canPlay);
    }
}

TEST(MprisValues, MetadataNamesWhatPlaysAndOnlyWhileItPlays) {
    MprisValues values = ToMprisValues(Clip(EngineState::Playing));
    EXPECT_EQ(values.url, "file:///home/user/clip.mp4");
    EXPECT_EQ(values.title, "clip.mp4");  // no channel name: the address's last part
    EXPECT_EQ(values.lengthUs, 6000000);
    EXPECT_DOUBLE_EQ(values.volume, 0.95);

    PlayerSnapshot named = Clip(EngineState::Playing);
    named.title = "CCTV-1";
    EXPECT_EQ(ToMprisValues(named).title, "CCTV-1");

    values = ToMprisValues(Clip(EngineState::Stopped));
    EXPECT_TRUE(values.url.empty());
    EXPECT_TRUE(values.title.empty());
    EXPECT_EQ(values.lengthUs, 0);

    PlayerSnapshot nothing;
    EXPECT_FALSE(ToMprisValues(nothing).canPlay);  // Play would have nothing to play
}

// Other programs on the bus read the url: what plays, without the credentials an IPTV address
// carries in its user part, query, fragment or "|" options.
TEST(MprisValues, UrlLeavesOutCredentialsAndOptions) {
    const struct {
        const char* address;
        const char* url;
    } cases[] = {
        {"http://user:secret@tv.example/live/1.m3u8", "http://tv.example/live/1.m3u8"},
        {"http://tv.example/get.php?username=u&password=p&type=m3u", "http://tv.example/get.php"},
        {"https://tv.example/a.m3u8#token=abc", "https://tv.example/a.m3u8"},
        {"http://tv.example/a.ts|User-Agent=UA&Cookie=sid=1", "http://tv.example/a.ts"},
        {"rtmp://u:p?w#x@tv.example:1935/live", "rtmp://tv.example:1935/live"},
        {"http://tv.example/path@with-at/a.ts?k=1", "http://tv.example/path@with-at/a.ts"},
        {"/home/user/a#1.mp4", "/home/user/a#1.mp4"},
        {"file:///home/user/clip.mp4", "file:///home/user/clip.mp4"},
    };
    for (const auto& c : cases) {
        PlayerSnapshot snapshot = Clip(EngineState::Playing);
        snapshot.address = c.address;
        const MprisValues values = ToMprisValues(snapshot);
        EXPECT_EQ(values.url, c.url) << c.address;
        EXPECT_EQ(values.title.find("secret"), std::string::npos);
    }
    PlayerSnapshot untitled = Clip(EngineState::Playing);
    untitled.address = "http://tv.example/live/1.m3u8?token=abc";
    EXPECT_EQ(ToMprisValues(untitled).title, "1.m3u8");
}

TEST(MprisValues, SoundOnlyMediaLetsTheScreenSleep) {
    PlayerSnapshot sound = Clip(EngineState::Playing);
    sound.video = false;
    EXPECT_FALSE(KeepsScreenOn(sound));
}

TEST(MprisValues, LiveAndUnknownLengthsCannotSeek) {
    PlayerSnapshot live = Clip(EngineState::Playing);
    live.durationMs = kLongestSeekableMs + 1;
    EXPECT_FALSE(ToMprisValues(live).canSeek);
    EXPECT_EQ(ToMprisValues(live).lengthUs, 0);
    EXPECT_EQ(SeekTargetMs(live, 1000000), -1);

    PlayerSnapshot unknown = Clip(EngineState::Playing);
    unknown.durationMs = 0;
    EXPECT_EQ(SeekTargetMs(unknown, 1000000), -1);

    PlayerSnapshot notOpen = Clip(EngineState::Opening);
    notOpen.mediaOpen = false;
    EXPECT_EQ(SeekTargetMs(notOpen, 1000000), -1);
}

TEST(MprisValues, SeeksStayInsideTheMedia) {
    const PlayerSnapshot clip = Clip(EngineState::Paused);
    EXPECT_EQ(SeekTargetMs(clip, 1500000), 3500);
    EXPECT_EQ(SeekTargetMs(clip, -1000000), 1000);
    EXPECT_EQ(SeekTargetMs(clip, -60000000), 0);
    EXPECT_EQ(SeekTargetMs(clip, 60000000), 6000);
    EXPECT_EQ(SeekTargetMs(clip, std::numeric_limits<int64_t>::max()), 6000);
    EXPECT_EQ(SeekTargetMs(clip, std::numeric_limits<int64_t>::min()), 0);
    EXPECT_EQ(SeekTargetMs(Clip(EngineState::Stopped), 1000000), -1);
}

TEST(MprisValues, BusVolumeIsClampedToTheEngineRange) {
    EXPECT_EQ(EngineVolume(0.5), 50);
    EXPECT_EQ(EngineVolume(0.004), 0);
    EXPECT_EQ(EngineVolume(1.0), 100);
    EXPECT_EQ(EngineVolume(7.0), 100);
    EXPECT_EQ(EngineVolume(-1.0), 0);
    EXPECT_EQ(EngineVolume(std::nan("")), 0);
    EXPECT_EQ(EngineVolume(std::numeric_limits<double>::infinity()), 100);
}

TEST(MprisValues, TheChannelsPictureIsAUriWhileItPlays) {
    const struct {
        const char* logo;
        const char* artUrl;
    } cases[] = {
        {"http://logos.example/c1.png", "http://logos.example/c1.png"},
        {"https://logos.example/c1.png?s=1", "https://logos.example/c1.png?s=1"},
        {"file:///srv/logos/c1.png", "file:///srv/logos/c1.png"},
        {"/home/u/My Logos/\xe5\x8f\xb0#1.png", "file:///home/u/My%20Logos/%E5%8F%B0%231.png"},
        {"", ""},
        {"logos/c1.png", ""},                   // relative: to what?
        {"javascript:alert(1)", ""},            // not a picture address
        {"http://logos.example/a\nb.png", ""},  // a line break from a broken list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logo);
        PlayerSnapshot playing = Clip(EngineState::Playing);
        playing.logo = c.logo;
        EXPECT_EQ(ToMprisValues(playing).artUrl, c.artUrl);
    }
    PlayerSnapshot stopped = Clip(EngineState::Stopped);
    stopped.logo = "http://logos.example/c1.png";
    EXPECT_EQ(ToMprisValues(stopped).artUrl, "");
}

TEST(MprisValues, NextAndPreviousNeedChannels) {
    PlayerSnapshot snapshot = Clip(EngineState::Stopped);
    EXPECT_FALSE(ToMprisValues(snapshot).canGoNext);
    snapshot.channels = true;
    EXPECT_TRUE(ToMprisValues(snapshot).canGoNext);
}

TEST(MprisValues, EachNewAddressIsANewTrack) {
    TrackIds ids;
    EXPECT_EQ(ids.For(""), kNoTrack);
    const std::string first = ids.For("http://a/1.m3u8");
    EXPECT_EQ(ids.For("http://a/1.m3u8"), first);
    const std::string second = ids.For("http://a/2.m3u8");
    EXPECT_NE(second, first);
    EXPECT_EQ(second.rfind("/org/norla/track/", 0), 0u);
    EXPECT_EQ(ids.For("http://a/1.m3u8").find_first_not_of("/abcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos);
}

}  // namespace
}  // namespace norla
