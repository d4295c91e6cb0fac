/*
 * Maps the named setting descriptors onto SettingsStore calls. Integer settings fall back to their
 * table default, and text settings take the protected path when flagged. Host settings are read
 * through the kHostSettings table by pointers to HostSettings members. LoadSettings and
 * PersistSession bundle these reads and writes for start-up and for storing a login.
 */
#include "player/core/Settings.h"

#include "player/core/Text.h"

namespace norla {

int32_t ReadSetting(const SettingsStore& store, const IntSetting& setting) {
    return store.ReadSettingInt(setting.name, setting.defaultValue);
}

bool WriteSetting(SettingsStore& store, const IntSetting& setting, int32_t value) {
    return store.WriteSettingInt(setting.name, value);
}

// The stored value is widened with its sign: a stored -1 reads back as -1. A write of 4294967301
// (2^32 + 5) keeps only the low 32 bits and reads back as 5.
int64_t ReadWideSetting(const SettingsStore& store, const IntSetting& setting) {
    return static_cast<int64_t>(ReadSetting(store, setting));
}

bool WriteWideSetting(SettingsStore& store, const IntSetting& setting, int64_t value) {
    return store.WriteSettingInt(setting.name, static_cast<int32_t>(value));
}

std::string ReadSetting(const SettingsStore& store, const TextSetting& setting) {
    return setting.isProtected ? store.ReadProtectedText(setting.name)
                               : store.ReadSettingText(setting.name);
}

bool WriteSetting(SettingsStore& store, const TextSetting& setting, std::string_view text) {
    return setting.isProtected ? store.WriteProtectedText(setting.name, text)
                               : store.WriteSettingText(setting.name, text);
}

namespace {

std::string ReadHost(const SettingsStore& store, const HostSetting& host) {
    std::string text = store.ReadSettingText(host.name);
    if (host.isAddress) {
        // "https://host/" + "/api/..." would ask for "//api/...", which the service refuses.
        text = Trim(text);
        while (text.ends_with('/'))
            text.pop_back();
    }
    return text.empty() ? std::string(host.defaultText) : text;
}

}  // namespace

HostSettings ReadHostSettings(const SettingsStore& store) {
    HostSettings hosts;
    for (const HostSetting& host : kHostSettings)
        hosts.*host.field = ReadHost(store, host);
    return hosts;
}

// ReadHost already substitutes the default for missing or empty text, so one comparison with the
// default covers missing, empty and placeholder alike. A member that is not in the table gives
// false.
bool IsPlaceholderHost(const HostSettings& hosts, std::string HostSettings::*field) {
    for (const HostSetting& host : kHostSettings) {
        if (host.field == field)
            return hosts.*field == host.defaultText;
    }
    return false;
}

PlayerSettings LoadSettings(const SettingsStore& store, DeviceIdentityBuilder& identityBuilder,
                            DeviceIdentity& identity) {
    PlayerSettings settings;
    identity.adapterText = identityBuilder.GetAdapterText();
    identity.deviceId = GetDeviceId(identity.adapterText);
    settings.hard = ReadSetting(store, setting::kHard);
    settings.volume = ReadSetting(store, setting::kVolume);
    settings.quality = ReadSetting(store, setting::kQuality);
    settings.sound = ReadSetting(store, setting::kSound);
    settings.ratio = ReadSetting(store, setting::kRatio);
    settings.sessionId = ReadSetting(store, setting::kSessionId);
    settings.tsTime = ReadWideSetting(store, setting::kTsTime);
    settings.vipTime = ReadWideSetting(store, setting::kVipTime);
    settings.userType = ReadSetting(store, setting::kUserType);
    settings.hosts = ReadHostSettings(store);
    // The phone is read only when a session is present. A protected session that fails to open
    // reads as empty, so the phone then stays empty too.
    if (!settings.sessionId.empty())
        settings.phone = ReadSetting(store, setting::kPhone);
    return settings;
}

bool PersistSession(SettingsStore& store, const PlayerSettings& settings) {
    // Each write is made even after an earlier one fails, because the call comes before `&& ok`.
    // The result is false if any of them failed.
    bool ok = WriteSetting(store, setting::kPhone, settings.phone);
    ok = WriteWideSetting(store, setting::kTsTime, settings.tsTime) && ok;
    ok = WriteWideSetting(store, setting::kVipTime, settings.vipTime) && ok;
    ok = WriteSetting(store, setting::kUserType, settings.userType) && ok;
    ok = WriteSetting(store, setting::kSessionId, settings.sessionId) && ok;
    return ok;
}

}  // namespace norla
