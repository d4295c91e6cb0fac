#include "player/core/SettingsStore.h"

#include <optional>

#include "player/core/AtomicFile.h"
#include "player/core/RegistryFile.h"
#include "player/core/RunPaths.h"
#include "player/core/SecretBox.h"
#include "player/core/Text.h"

namespace norla {
namespace {

constexpr std::string_view kSection = "HKEY_LOCAL_MACHINE\\Software\\Norla";

// A missing file reads as empty, an unreadable one as what could be read: every value that is not
// there takes its default.
std::string ReadWhole(const std::filesystem::path& file) {
    return ReadFileContent(file).bytes;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, std::filesystem::path keyFile)
    : file_(std::move(file)), keyFile_(std::move(keyFile)) {}

std::filesystem::path SettingsStore::DefaultFolder() {
    return ComputeRunPaths().settingsFolder;
}

int32_t SettingsStore::ReadSettingInt(std::string_view name, int32_t defaultValue) const {
    const std::optional<RegValue> value =
        RegistryFile::Parse(ReadWhole(file_), kSection).Find(name);
    return value && value->type == RegValueType::Dword ? value->number : defaultValue;
}

std::string SettingsStore::ReadSettingText(std::string_view name) const {
    std::optional<RegValue> value = RegistryFile::Parse(ReadWhole(file_), kSection).Find(name);
    return value && value->type == RegValueType::Text ? std::move(value->text) : std::string();
}

bool SettingsStore::WriteSettingInt(std::string_view name, int32_t value) {
    return Update([&](RegistryFile& file) { file.SetDword(name, value); });
}

bool SettingsStore::WriteSettingText(std::string_view name, std::string_view text) {
    return Update([&](RegistryFile& file) { file.SetText(name, text); });
}

std::string SettingsStore::ReadProtectedText(std::string_view name) const {
    std::string stored = ReadSettingText(name);
    // Values written before protection existed are taken as they stand. A protected value that
    // does not open (key lost or replaced, value damaged) is no value: sending its sealed text
    // as the secret would only be refused.
    if (!StartsWith(stored, SecretBox::kPrefix))
        return stored;
    std::optional<std::string> clear = SecretBox(keyFile_).Unprotect(name, stored);
    return clear ? std::move(*clear) : std::string();
}

bool SettingsStore::WriteProtectedText(std::string_view name, std::string_view text) {
    if (text.empty())
        return WriteSettingText(name, text);
    const std::optional<std::string> sealed = SecretBox(keyFile_).Protect(name, text);
    // Without a key the secret is not stored at all rather than stored in the clear.
    return sealed && WriteSettingText(name, *sealed);
}

bool SettingsStore::Update(const std::function<void(RegistryFile&)>& change) {
    if (!EnsurePrivateFolder(file_.parent_path()))
        return false;
    // Another copy of the program merging its own change at the same time would otherwise
    // write over this one (or this one over it).
    const FileLock lock(file_.string() + ".lock");
    if (!lock.Locked())
        return false;
    // Re-read so that values written meanwhile (another copy, a hand edit) are kept. A file that
    // cannot be read to its end is left as it is: writing it anew would lose what was not read.
    const FileContent current = ReadFileContent(file_);
    if (!current.whole)
        return false;
    RegistryFile file = RegistryFile::Parse(current.bytes, kSection);
    change(file);
    return WriteFileAtomically(file_, file.Serialize(), 0600, beforeCommit_);
}

}  // namespace norla
