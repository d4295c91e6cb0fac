/*
 * Tests LoadSettings, which reads a PlayerSettings from a SettingsStore and fills a DeviceIdentity
 * through a DeviceIdentityBuilder. The fixture keeps the store under a temp folder whose Norla
 * subfolder does not exist yet, and supplies one fixed adapter so the identity is predictable.
 * Each test writes values in a different way (typed, raw text or int, or a whole session), then
 * loads and checks defaults, mistyped values, session handling and host-address normalisation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/core/Settings.h"
#include "player/core/Text.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

// A single wired adapter with a fixed address, so the expected adapter text and device id are
// known.
class FixedAdapters : public AdapterSource {
  public:
    std::optional<std::vector<NetworkAdapter>> ListAdapters() const override {
        return std::vector<NetworkAdapter>{
            {"eth0", true, false, {0x00, 0x1C, 0x42, 0x0A, 0x05, 0xBB}}};
    }
};

class LoadSettingsTest : public testing::Test {
  protected:
    PlayerSettings Load() {
        // A new builder on every call, so each Load builds the identity afresh from the adapters.
        DeviceIdentityBuilder builder(adapters_);
        return LoadSettings(store_, builder, identity_);
    }

    test::TempDir dir_;
    // Declared after dir_ so the temp folder exists before these paths are built; members are
    // initialised in declaration order.
    SettingsStore store_{dir_ / "Norla" / "settings.reg", dir_ / "Norla" / "key"};
    FixedAdapters adapters_;
    DeviceIdentity identity_;
};

TEST_F(LoadSettingsTest, FirstRunGivesTheDefaults) {
    const PlayerSettings s = Load();
    // These are the values a run with no settings file gets.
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
    // The address bytes 0A and 05 appear as "A" and "5" because leading zeros are dropped.
    EXPECT_EQ(identity_.adapterText, "00:1C:42:A:5:BB");
    EXPECT_EQ(identity_.deviceId, GetDeviceId("00:1C:42:A:5:BB"));
    // Loading reads only: a clean machine keeps no file.
    EXPECT_FALSE(std::filesystem::exists(store_.File()));
}

TEST_F(LoadSettingsTest, EachStoredOptionComesBackInItsOwnField) {
    struct Case {
        IntSetting setting;
        int32_t value;
        // A pointer to member lets one loop compare each stored option with its own field.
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
    // Volume stored as text is ignored, so the default of 95 comes back; sound stored as an
    // integer is used.
    store_.WriteSettingText("volume", "50");
    store_.WriteSettingInt("sound", 10013);
    const PlayerSettings s = Load();
    EXPECT_EQ(s.volume, 95);
    EXPECT_EQ(s.sound, 10013);
}

TEST_F(LoadSettingsTest, PhoneIsReadOnlyWithAStoredSession) {
    // With an empty session, even a stored phone is not returned.
    store_.WriteSettingText("phone", "13800000000");
    store_.WriteSettingText("sessionid", "");
    EXPECT_EQ(Load().phone, "");
}

// The key file lost or replaced: the stored session no longer opens, so the player starts
// signed out and sends no cookie instead of a sealed text as the session.
TEST_F(LoadSettingsTest, SessionThatNoLongerOpensReadsAsSignedOut) {
    PlayerSettings login;
    login.phone = "13800000000";
    login.sessionId = "token-123";
    ASSERT_TRUE(PersistSession(store_, login));
    // Removing the key after the session is sealed leaves a sealed value that can no longer be
    // opened.
    std::filesystem::remove(dir_ / "Norla" / "key");
    const PlayerSettings s = Load();
    EXPECT_EQ(s.sessionId, "");
    EXPECT_EQ(s.phone, "");
}

TEST_F(LoadSettingsTest, StoredSessionComesBack) {
    PlayerSettings login;
    login.phone = "13800000000";
    login.tsTime = 3000000000;  // above the 32-bit range: comes back negative
    login.vipTime = -5;
    login.userType = 2;
    login.sessionId = "token-123";
    ASSERT_TRUE(PersistSession(store_, login));

    const std::string file = test::ReadFile(store_.File());
    // The session is stored sealed, so the token never appears in the file as plain text.
    EXPECT_EQ(file.find("token-123"), std::string::npos);
    // Each name must appear at or after the previous one, which checks that PersistSession writes
    // these five values in this order.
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
    // The value is stored as a 32-bit dword and read back sign-extended: 3000000000 minus
    // 4294967296 gives -1294967296.
    EXPECT_EQ(s.tsTime, static_cast<int64_t>(3000000000LL - 4294967296LL));
    EXPECT_EQ(s.vipTime, -5);
    EXPECT_EQ(s.userType, 2);

    // Logout stores the empty session: the next run is signed out.
    ASSERT_TRUE(PersistSession(store_, PlayerSettings{}));
    const PlayerSettings out = Load();
    EXPECT_EQ(out.sessionId, "");
    EXPECT_EQ(out.phone, "");
}

TEST_F(LoadSettingsTest, HostSettingsFallBackToInertPlaceholders) {
    // With nothing stored, every host setting reads as its table default.
    const HostSettings hosts = Load().hosts;
    for (const HostSetting& host : kHostSettings) {
        const std::string& value = hosts.*host.field;
        EXPECT_EQ(value, host.defaultText) << host.name;
        if (host.isAddress) {
            // Each default address points at a reserved .invalid host, so it cannot reach a real
            // server.
            EXPECT_TRUE(value.starts_with("https://") && value.ends_with(".invalid")) << value;
        }
    }
    EXPECT_EQ(hosts.publisherKey.size(), 64u);
    EXPECT_EQ(hosts.publisherKey.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The default video sites are two entries separated by '|'.
    EXPECT_EQ(SplitText(hosts.videoSites, "|").size(), 2u);
}

TEST_F(LoadSettingsTest, EachHostSettingComesBackInItsOwnFieldNormalised) {
    // Every field from its own name, so a swapped or misspelt name in the table shows.
    for (const HostSetting& host : kHostSettings)
        ASSERT_TRUE(store_.WriteSettingText(host.name, "v-" + std::string(host.name)));
    const HostSettings hosts = Load().hosts;
    for (const HostSetting& host : kHostSettings)
        EXPECT_EQ(hosts.*host.field, "v-" + std::string(host.name));

    struct Case {
        std::string_view stored;
        std::string_view read;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"  http://127.0.0.1:8080/user//  ", "http://127.0.0.1:8080/user"},
        {"/", "https://user.norla.invalid"},  // nothing left: the default
        {"   ", "https://user.norla.invalid"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(store_.WriteSettingText("userurl", c.stored));
        EXPECT_EQ(Load().hosts.userUrl, c.read) << c.stored;
    }
    // Only addresses lose a trailing '/': salts and keys are read as stored.
    ASSERT_TRUE(store_.WriteSettingText("kgaudiosalt", "salt/"));
    // The trailing '/' of a salt is kept because it is not an address.
    EXPECT_EQ(Load().hosts.musicAudioSalt, "salt/");
    // The stored text itself stays as it was.
    EXPECT_EQ(store_.ReadSettingText("userurl"), "   ");
}

}  // namespace
}  // namespace norla
