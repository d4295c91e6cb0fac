#include "player/p2p/CodecInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>

#include "common/CodeSignature.h"
#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/p2p/ChildProcess.h"

namespace norla {
namespace {

// Engine programs are a few megabytes; a signature trailer is about a hundred bytes.
constexpr size_t kLargestProgram = 64u << 20;
constexpr size_t kLargestSignature = 4096;

std::filesystem::path SignatureFile(const std::filesystem::path& file) {
    return file.parent_path() / (file.filename().string() + ".sig");
}

bool Exists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// The version of the engine file whose signature is kept beside `file`: a new download may not
// be older. Empty when none is kept.
std::string KeptVersion(const std::filesystem::path& file) {
    const std::optional<std::string> kept = ReadFileCapped(SignatureFile(file), kLargestSignature);
    const std::optional<SignedLabel> label = kept ? ClaimedLabel(*kept) : std::nullopt;
    return label ? label->version : std::string();
}

std::string InstallingText(std::string_view name) {
    return Gbk("正在安装解码器 -> ") + "\"" + std::string(name) + "\"";
}

bool IsProgram(std::string_view bytes) {
    constexpr std::string_view kElfMagic = "\177ELF";
    return bytes.starts_with(kElfMagic) || bytes.starts_with("#!");
}

// The file name as the status line shows it: the text after the last "/", and without a query
// part (then in lower case).
std::string DisplayedName(std::string_view path) {
    std::string text = ReplaceAll(path, "\\", "/");
    size_t slash = FindLastText(text, "/");
    if (slash != std::string::npos)
        text.erase(0, slash + 1);
    size_t query = FindText(text, "?");
    return query == std::string::npos ? text : ToLowerAscii(text.substr(0, query));
}

// True when `path` names something below `folder` once "." and ".." are resolved.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

}  // namespace

std::string UpdateHostUrl(std::string_view updateUrl, std::string_view path) {
    while (updateUrl.ends_with('/'))
        updateUrl.remove_suffix(1);
    return std::string(updateUrl) + std::string(path);
}

bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::string temporary =
        (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    // Close-on-exec: a program started meanwhile by another thread must not keep the new file
    // open for writing, which would make starting that file fail ("text file busy").
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, IsProgram(bytes) ? 0755 : 0644) == 0;
    while (ok && !bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        ok = written > 0;
        if (ok)
            bytes.remove_prefix(static_cast<size_t>(written));
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

CodecInstaller::CodecInstaller(CodecInstallerConfig config, StatusLine& status)
    : config_(std::move(config)), status_(status) {}

bool CodecInstaller::Fetch(const std::string& url, std::string_view name,
                           std::string_view oldestVersion, std::string& payload,
                           std::string* signature) const {
    HttpRequest request;
    request.url = url;
    request.raw = 1;
    request.use = HttpUse::kFile;
    const std::string body = FetchBytes(request);
    if (body.empty())
        return false;
    auto verified =
        VerifySignedFileAs(body, config_.publisherKey, SignedKind::Engine, name, oldestVersion);
    if (!verified)
        return false;
    if (signature != nullptr)
        *signature = body.substr(verified->payload.size());
    payload = std::move(verified->payload);
    return true;
}

std::optional<std::string> CodecInstaller::ReadVerified(std::string_view name) const {
    const auto file = CodecsDirectory() / name;
    std::optional<std::string> bytes = ReadFileCapped(file, kLargestProgram);
    std::optional<std::string> signature = ReadFileCapped(SignatureFile(file), kLargestSignature);
    if (!bytes || !signature)
        return std::nullopt;
    bytes->append(*signature);
    auto verified = VerifySignedFileAs(*bytes, config_.publisherKey, SignedKind::Engine,
                                       file.filename().string());
    if (!verified)
        return std::nullopt;
    return std::move(verified->payload);
}

std::optional<std::string> CodecInstaller::LoadVerifiedProgram(std::string_view name) const {
    if (std::optional<std::string> bytes = ReadVerified(name))
        return bytes;
    // Changed, damaged or never signed: replaced by a fresh download, not older than the one
    // whose signature is kept.
    const auto file = CodecsDirectory() / name;
    std::error_code error;
    std::filesystem::remove(file, error);
    InstallCodecFiles(name);
    return ReadVerified(name);
}

bool CodecInstaller::InstallCodecFiles(std::string_view list) const {
    bool lastWrite = false;
    for (const std::string& name : SplitText(list, "|")) {
        if (name.empty())
            continue;
        const auto file = CodecsDirectory() / name;
        if (Exists(file))
            continue;
        status_.ShowStatus(InstallingText(name));
        std::string payload;
        std::string signature;
        if (Fetch(UpdateHostUrl(config_.updateUrl, "/codecs/" + name), name, KeptVersion(file),
                  payload, &signature)) {
            lastWrite =
                WriteWholeFile(SignatureFile(file), signature) && WriteWholeFile(file, payload);
        }
    }
    return lastWrite;
}

void CodecInstaller::InstallStartupCodecs(std::string_view list) const {
    InstallCodecFiles(list);
    status_.ShowStatus(Gbk("欢迎使用“Norla”,有问题请加群报告！"));
}

void CodecInstaller::InstallRequestedCodec(const std::string& path,
                                           const std::function<void()>& reloadCodecs) const {
    status_.ShowStatus(InstallingText(DisplayedName(path)));
    // The engine names the file; nothing outside the run directory is fetched or written.
    if (IsInside(path, config_.runDirectory)) {
        const std::filesystem::path file = std::filesystem::path(path).lexically_normal();
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        std::string runDirectory = config_.runDirectory.lexically_normal().string();
        while (runDirectory.ends_with('/'))
            runDirectory.pop_back();
        const std::string relative =
            Trim(ReplaceAll(ReplaceAll(file.string(), runDirectory, ""), "\\", "/"));
        std::string payload;
        if (Fetch(UpdateHostUrl(config_.updateUrl, relative), file.filename().string(), {}, payload,
                  nullptr))
            WriteWholeFile(file, payload);
    }
    if (reloadCodecs)
        reloadCodecs();
}

}  // namespace norla
