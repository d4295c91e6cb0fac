#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "tests/support/Fakes.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

using test::RecordingCookieJar;

class FixedAdapters : public AdapterSource {
  public:
    std::optional<std::vector<NetworkAdapter>> ListAdapters() const override {
        return std::vector<NetworkAdapter>{
            {"eth0", true, false, {0x00, 0x1C, 0x42, 0x0A, 0x05, 0xBB}}};
    }
};

constexpr std::string_view kSite = "https://m.norla.invalid";

class LoadSettingsTest : public testing::Test {
  protected:
    PlayerSettings Load() {
        PlayerSettings settings;
        DeviceIdentityBuilder builder(adapters_);
        EXPECT_TRUE(LoadSettings(store_, builder, identity_, settings, &jar_, kSite));
        return settings;
    }

    test::TempDir dir_;
    SettingsStore store_{dir_ / "Norla" / "settings.reg", dir_ / "Norla" / "key"};
    FixedAdapters adapters_;
    DeviceIdentity identity_;
    RecordingCookieJar jar_;
};

TEST_F(LoadSettingsTest, FirstRunGivesTheDefaults) {
    const PlayerSettings s = Load();
    EXPECT_EQ(s.hard, 1);
    EXPECT_EQ(s.volume, 95);
    EXPECT_EQ(s.quality, 1);
    EXPECT_EQ(s.sound, 10011);
    EXPECT_EQ(s.ratio, 10017);
    EXPECT_EQ(s.mytv, 0);
    EXPECT_EQ(s.sessionId, "");
    EXPECT_EQ(s.phone, "");
    EXPECT_EQ(s.tsTime, 0);
    EXPECT_EQ(s.vipTime, 0);
    EXPECT_EQ(s.userType, 0);
    EXPECT_TRUE(jar_.cookies.empty());
    EXPECT_EQ(identity_.adapterText, "00:1C:42:A:5:BB");
    EXPECT_EQ(identity_.deviceId, GetDeviceId("00:1C:42:A:5:BB"));
    // Loading reads only: a clean machine keeps no file.
    EXPECT_FALSE(std::filesystem::exists(store_.File()));
}

TEST_F(LoadSettingsTest, EachStoredOptionComesBackInItsOwnField) {
    struct Case {
        IntSetting setting;
        int32_t value;
        int32_t PlayerSettings::*field;
    };
    // Values unlike each other and unlike the defaults, so a swapped name shows.
    const Case cases[] = {
        {setting::kHard, 0, &PlayerSettings::hard},
        {setting::kVolume, 33, &PlayerSettings::volume},
        {setting::kQuality, 7, &PlayerSettings::quality},
        {setting::kSound, 10014, &PlayerSettings::sound},
        {setting::kRatio, 10015, &PlayerSettings::ratio},
        {setting::kUserType, 3, &PlayerSettings::userType},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(WriteSetting(store_, c.setting, c.value));
    const PlayerSettings s = Load();
    for (const Case& c : cases)
        EXPECT_EQ(s.*c.field, c.value) << c.setting.name;
}

TEST_F(LoadSettingsTest, MistypedValueReadsAsDefault) {
    store_.WriteSettingText("volume", "50");
    store_.WriteSettingInt("sound", 10013);
    const PlayerSettings s = Load();
    EXPECT_EQ(s.volume, 95);
    EXPECT_EQ(s.sound, 10013);
}

TEST_F(LoadSettingsTest, PhoneIsReadOnlyWithAStoredSession) {
    store_.WriteSettingText("phone", "13800000000");
    store_.WriteSettingText("sessionid", "");
    EXPECT_EQ(Load().phone, "");
    EXPECT_TRUE(jar_.cookies.empty());
}

// The key file lost or replaced: the stored session no longer opens, so the player starts
// signed out and sends no cookie instead of a sealed text as the session.
TEST_F(LoadSettingsTest, SessionThatNoLongerOpensReadsAsSignedOut) {
    PlayerSettings login;
    login.phone = "13800000000";
    login.sessionId = "token-123";
    ASSERT_TRUE(PersistSession(store_, login));
    std::filesystem::remove(dir_ / "Norla" / "key");
    const PlayerSettings s = Load();
    EXPECT_EQ(s.sessionId, "");
    EXPECT_EQ(s.phone, "");
    EXPECT_TRUE(jar_.cookies.empty());
}

TEST_F(LoadSettingsTest, StoredSessionComesBackWithItsCookie) {
    PlayerSettings login;
    login.phone = "13800000000";
    login.tsTime = 3000000000;  // above the 32-bit range: comes back negative
    login.vipTime = -5;
    login.userType = 2;
    login.sessionId = "token-123";
    ASSERT_TRUE(PersistSession(store_, login));

    const std::string file = test::ReadFile(store_.File());
    EXPECT_EQ(file.find("token-123"), std::string::npos);
    size_t last = 0;
    for (const char* name :
         {"\"phone\"", "\"tstime\"", "\"viptime\"", "\"usertype\"", "\"sessionid\""}) {
        const size_t at = file.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GE(at, last) << name;
        last = at;
    }

    const PlayerSettings s = Load();
    EXPECT_EQ(s.sessionId, "token-123");
    EXPECT_EQ(s.phone, "13800000000");
    EXPECT_EQ(s.tsTime, static_cast<int64_t>(3000000000LL - 4294967296LL));
    EXPECT_EQ(s.vipTime, -5);
    EXPECT_EQ(s.userType, 2);
    ASSERT_EQ(jar_.cookies.size(), 1u);
    EXPECT_EQ(jar_.cookies[0].site, kSite);
    EXPECT_EQ(jar_.cookies[0].name, "sessionid");
    EXPECT_EQ(jar_.cookies[0].data, "token-123");

    // Logout stores the empty session: the next run is signed out.
    ASSERT_TRUE(PersistSession(store_, PlayerSettings{}));
    jar_.cookies.clear();
    EXPECT_EQ(Load().phone, "");
    EXPECT_TRUE(jar_.cookies.empty());
}

TEST_F(LoadSettingsTest, HostSettingsFallBackToInertPlaceholders) {
    for (const HostSetting& host : kHostSettings) {
        const std::string value = ReadHostSetting(store_, host.name);
        EXPECT_EQ(value, host.defaultText);
        if (value.starts_with("https://")) {
            EXPECT_TRUE(value.ends_with(".invalid")) << value;
        }
    }
    const std::string key = ReadHostSetting(store_, "publisherkey");
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(SplitText(ReadHostSetting(store_, "videosites"), "|").size(), 2u);

    store_.WriteSettingText("userurl", "http://127.0.0.1:8080");
    EXPECT_EQ(ReadHostSetting(store_, "userurl"), "http://127.0.0.1:8080");
    EXPECT_EQ(ReadHostSetting(store_, "nosuchsetting"), "");
}

}  // namespace
}  // namespace norla
