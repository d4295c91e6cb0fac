#pragma once
// The player's settings store: named integer and text values under "Software\Norla\", kept on
// Linux in a REGEDIT4 text file. Reads never fail outward (missing or mistyped values give the
// default); writes report success, which callers may ignore.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace norla {

class RegistryFile;

class SettingsStore {
  public:
    // `file` is the settings.reg path; `keyFile` holds the per-user key that protects secrets.
    SettingsStore(std::filesystem::path file, std::filesystem::path keyFile);

    // $XDG_CONFIG_HOME/Norla (default ~/.config/Norla).
    static std::filesystem::path DefaultFolder();

    int32_t ReadSettingInt(std::string_view name, int32_t defaultValue) const;
    std::string ReadSettingText(std::string_view name) const;
    bool WriteSettingInt(std::string_view name, int32_t value);
    bool WriteSettingText(std::string_view name, std::string_view text);

    // Secrets ("sessionid"): written protected. A stored value without the protected prefix is
    // returned as it stands; a protected one that does not open reads as empty. An empty text is
    // written empty.
    std::string ReadProtectedText(std::string_view name) const;
    bool WriteProtectedText(std::string_view name, std::string_view text);

    const std::filesystem::path& File() const { return file_; }

    // Runs between writing a new file and putting it in place; false abandons the write there,
    // as a crash would. Lets tests stage that crash.
    void SetBeforeCommitForTest(std::function<bool()> hook) { beforeCommit_ = std::move(hook); }

  private:
    bool Update(const std::function<void(RegistryFile&)>& change);

    std::filesystem::path file_;
    std::filesystem::path keyFile_;
    std::function<bool()> beforeCommit_;
};

}  // namespace norla
