#pragma once
// Fetches the files that the media engine and the two P2P engines need from the update host into
// the codecs folder. Only files signed by the configured publisher are written. Runs synchronously;
// callers run it on a worker.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "player/p2p/CodecFiles.h"
#include "player/platform/StatusLine.h"

namespace norla {

struct CodecInstallerConfig {
    std::string updateUrl;     // "updateurl": base address of the update host, with its scheme
    std::string publisherKey;  // "publisherkey": Ed25519 public key, 64 hex digits
    std::filesystem::path runDirectory;
};

class CodecInstaller {
  public:
    CodecInstaller(CodecInstallerConfig config, StatusLine& status);

    std::filesystem::path CodecsDirectory() const { return config_.runDirectory / "codecs"; }

    // Fetches every listed file missing from the codecs folder. Whether the last write made
    // succeeded; false when nothing was written. Each file's signature is kept beside it
    // ("NAME.sig"), so it can be checked again before every use; only a file the publisher
    // signed as that engine file, and not older than the one whose signature is kept, is taken.
    bool InstallCodecFiles(std::string_view list) const;
    // The bytes of codecs/NAME once its kept signature verifies, read once, so the bytes
    // checked are the bytes used. A missing or failing file is fetched again first.
    std::optional<std::string> LoadVerifiedProgram(std::string_view name) const;
    // The start-up list, then the welcome text.
    void InstallStartupCodecs(std::string_view list = kStartupCodecList) const;
    // One file the media engine asked for (a full path inside the run directory), then
    // `reloadCodecs` whatever the outcome.
    void InstallRequestedCodec(const std::string& path,
                               const std::function<void()>& reloadCodecs) const;

  private:
    // The payload of a download the publisher signed as the engine file `name`, not older than
    // `oldestVersion`, and its signature trailer; false for a failed or badly signed one.
    bool Fetch(const std::string& url, std::string_view name, std::string_view oldestVersion,
               std::string& payload, std::string* signature) const;
    std::optional<std::string> ReadVerified(std::string_view name) const;

    CodecInstallerConfig config_;
    StatusLine& status_;
};

// `path` appended to the update host's base address (a trailing "/" of the base is dropped).
std::string UpdateHostUrl(std::string_view updateUrl, std::string_view path);

// Writes `bytes` as the whole new content of `file` through a temporary file in the same folder
// that is renamed over it, so readers never see a half-written file. Programs (an ELF image or a
// "#!" script) get mode 0755, other files 0644.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace norla
