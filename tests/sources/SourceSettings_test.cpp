/*
 * Tests IntakeSettingsFrom, which builds IntakeSettings from HostSettings: the video site list and
 * the music URLs and salts are copied into their fields, and moduleConfigured reports whether a
 * real update host is set.
 */
#include "player/sources/SourceSettings.h"

#include <gtest/gtest.h>

#include "player/core/Settings.h"

namespace norla {
namespace {

TEST(SourceSettingsTest, EachSettingReachesItsField) {
    HostSettings hosts;
    // Each field gets a distinct value, so a setting copied into the wrong field fails that
    // field's own check.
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

// The parse module exists only where an update host is configured.
TEST(SourceSettingsTest, ThePlaceholderUpdateHostMeansNoModule) {
    HostSettings placeholder;
    // This update URL counts as unset and leaves moduleConfigured false, while a loopback URL
    // turns it on.
    placeholder.updateUrl = "https://update.norla.invalid";
    EXPECT_FALSE(IntakeSettingsFrom(placeholder).moduleConfigured);
    HostSettings configured;
    configured.updateUrl = "http://127.0.0.1:9";
    EXPECT_TRUE(IntakeSettingsFrom(configured).moduleConfigured);
}

}  // namespace
}  // namespace norla
