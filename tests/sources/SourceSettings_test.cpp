#include "player/sources/SourceSettings.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace norla {
namespace {

TEST(SourceSettingsTest, EachSettingReachesItsField) {
    test::TempDir dir;
    SettingsStore store(dir / "settings.reg", dir / "key");
    ASSERT_TRUE(store.WriteSettingText("videosites", "a.test|b.test"));
    ASSERT_TRUE(store.WriteSettingText("kgsearchurl", "http://127.0.0.1:1"));
    ASSERT_TRUE(store.WriteSettingText("kgaudiourl", "http://127.0.0.1:2"));
    ASSERT_TRUE(store.WriteSettingText("kgvideourl", "http://127.0.0.1:3"));
    ASSERT_TRUE(store.WriteSettingText("kgaudiosalt", "abcdefg"));
    ASSERT_TRUE(store.WriteSettingText("kgvideosalt", "abcdefghijkl"));
    const IntakeSettings settings = ReadIntakeSettings(store);
    EXPECT_EQ(settings.videoSites, "a.test|b.test");
    EXPECT_EQ(settings.music.searchUrl, "http://127.0.0.1:1");
    EXPECT_EQ(settings.music.audioUrl, "http://127.0.0.1:2");
    EXPECT_EQ(settings.music.videoUrl, "http://127.0.0.1:3");
    EXPECT_EQ(settings.music.audioSalt, "abcdefg");
    EXPECT_EQ(settings.music.videoSalt, "abcdefghijkl");
}

}  // namespace
}  // namespace norla
