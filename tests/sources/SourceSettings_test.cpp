#include "player/sources/SourceSettings.h"

#include <gtest/gtest.h>

namespace norla {
namespace {

TEST(SourceSettingsTest, EachSettingReachesItsField) {
    HostSettings hosts;
    hosts.videoSites = "a.test|b.test";
    hosts.musicSearchUrl = "http://127.0.0.1:1";
    hosts.musicAudioUrl = "http://127.0.0.1:2";
    hosts.musicVideoUrl = "http://127.0.0.1:3";
    hosts.musicAudioSalt = "abcdefg";
    hosts.musicVideoSalt = "abcdefghijkl";
    const IntakeSettings settings = IntakeSettingsFrom(hosts);
    EXPECT_EQ(settings.videoSites, "a.test|b.test");
    EXPECT_EQ(settings.music.searchUrl, "http://127.0.0.1:1");
    EXPECT_EQ(settings.music.audioUrl, "http://127.0.0.1:2");
    EXPECT_EQ(settings.music.videoUrl, "http://127.0.0.1:3");
    EXPECT_EQ(settings.music.audioSalt, "abcdefg");
    EXPECT_EQ(settings.music.videoSalt, "abcdefghijkl");
}

}  // namespace
}  // namespace norla
