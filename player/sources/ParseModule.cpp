#include "player/sources/ParseModule.h"

#include <optional>
#include <system_error>
#include <utility>

#include "common/CodeSignature.h"
#include "player/core/AtomicFile.h"
#include "player/core/DeviceIdentity.h"
#include "player/core/Text.h"
#include "player/net/GzipDecoder.h"
#include "player/net/HttpClient.h"
#include "player/p2p/CodecInstaller.h"

namespace norla {
namespace {

constexpr size_t kShortestModuleReply = 4093;
// The module file as served is smaller than what it unpacks to.
constexpr size_t kLargestModuleFile = kModuleInflateLimit;

// A file that cannot be read to its end (a folder in its place, an I/O error) or is larger than
// any module counts as absent.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > kLargestModuleFile)
        return std::nullopt;
    FileContent content = ReadFileContent(file);
    if (!content.whole)
        return std::nullopt;
    return std::move(content.bytes);
}

bool Exists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// The module owns the text it returns; copy it before anything else runs.
std::string Copied(const char* answer) {
    return answer != nullptr ? answer : "";
}

// The publisher's module signed for this file's name, not older than `oldestVersion`.
std::optional<SignedFile> VerifiedModule(std::string_view file, const ParseModuleConfig& config,
                                         std::string_view oldestVersion = {}) {
    return VerifySignedFileAs(file, config.publisherKey, SignedKind::Module,
                              config.moduleFile.filename().string(), oldestVersion);
}

// The image inside a module file: the signature covers the packed bytes and is checked before
// anything inflates them. Nullopt for a file the publisher did not sign as this module, or that
// unpacks past its cap.
std::optional<std::string> ModuleImage(std::string_view file, const ParseModuleConfig& config,
                                       std::string_view oldestVersion = {}) {
    const auto packed = VerifiedModule(file, config, oldestVersion);
    if (!packed)
        return std::nullopt;
    return UnpackModule(packed->payload);
}

template <typename Function>
Function Procedure(const MemoryModule& module, const char* name) {
    return reinterpret_cast<Function>(module.FindProcedure(name));
}

}  // namespace

ParseModule::ParseModule(ParseModuleConfig config, Dialogs& dialogs)
    : config_(std::move(config)), dialogs_(dialogs) {}

ParseModule::Call::Call(const ParseModule& module) : module_(module) {
    // Counted before the check: shutdown either sees this call or this call sees shutdown.
    module_.inside_.fetch_add(1);
    allowed_ = !module_.closing_.load();
}

ParseModule::Call::~Call() {
    module_.inside_.fetch_sub(1);
}

void ParseModule::InitParseModule(void* mainWindow, std::stop_token stop) {
    if (started_.exchange(true))
        return;
    if (!UpdateModuleFile(stop))
        return;
    // Loading, "init" and the look-up of the entry points are one call into the module.
    const Call call(*this);
    if (call.Allowed())
        LoadModuleFile(mainWindow);
}

bool ParseModule::UpdateModuleFile(const std::stop_token& stop) {
    HttpRequest describe;
    describe.url = UpdateHostUrl(config_.updateUrl, "/urlparse/config.json");
    describe.stop = stop;
    const std::string description = FetchText(describe);
    const bool present = Exists(config_.moduleFile);

    constexpr std::string_view kMd5Marker = "\"md5\":\"";
    if (!ContainsText(description, kMd5Marker)) {
        if (!present) {
            // Told, but nothing waits for the answer: playback goes on meanwhile.
            dialogs_.ShowNotice(Gbk("解析模块初始化失败了"), Gbk("错误"));
            return false;
        }
        return true;
    }
    const std::string md5 = TextBetween(description, kMd5Marker, "\"");
    // A new module may not be older than the one installed (no rollback to a known fault).
    std::string installedVersion;
    if (present) {
        const auto bytes = ReadWholeFile(config_.moduleFile);
        if (bytes && DigestHex(*bytes) == md5)
            return true;
        if (const auto installed = bytes ? VerifiedModule(*bytes, config_) : std::nullopt)
            installedVersion = installed->label.version;
    }

    const std::string url = TextBetween(description, "\"url\":\"", "\"");
    if (!StartsWith(url, "http"))
        return true;
    HttpRequest download;
    download.url = url + "?md5=" + md5;
    download.raw = 1;
    download.use = HttpUse::kFile;
    HttpLimits limits = LimitsFor(HttpUse::kFile);
    limits.maxBody = kLargestModuleFile;
    limits.maxDecoded = kLargestModuleFile;
    download.limits = limits;
    download.stop = stop;
    const HttpReply reply = Fetch(download);
    // Only a whole success answer that the publisher signed replaces the file. Anything else (an
    // error page, a cut or oversized transfer, a stranger's module) leaves the present module in
    // use: a good module is never traded for nothing.
    const std::string& bytes = reply.body;
    if (!reply.Succeeded() || bytes.size() < kShortestModuleReply ||
        StartsWith(bytes, "\x1f\x8b\x08") ||
        (!md5.empty() && DigestHex(bytes) != ToLowerAscii(Trim(md5))) ||
        !ModuleImage(bytes, config_, installedVersion)) {
        return present;
    }
    return WriteWholeFile(config_.moduleFile, bytes) || present;
}

void ParseModule::LoadModuleFile(void* mainWindow) {
    const auto file = ReadWholeFile(config_.moduleFile);
    if (!file || file->empty())
        return;
    const auto image = ModuleImage(*file, config_);
    if (!image)
        return;  // not from the configured publisher: never mapped
    module_ = MemoryModule::Load(*image);
    if (!module_.IsLoaded())
        return;

    auto init = Procedure<int (*)(void*)>(module_, "init");
    if (init == nullptr)
        return;
    const int result = init(mainWindow);
    initResult_.store(result);
    if (result != 1)
        return;
    getSign_.store(Procedure<GetSignFn>(module_, "getSign"));
    newParseUrl_.store(Procedure<NewParseUrlFn>(module_, "newparse_url"));
    parseSite_.store(Procedure<ParseSiteFn>(module_, "parse_site"));
}

bool ParseModule::HasEntryPoints() const {
    return !closing_.load() && (getSign_.load() != nullptr || newParseUrl_.load() != nullptr ||
                                parseSite_.load() != nullptr);
}

std::string ParseModule::getSign(const std::string& text) const {
    const Call call(*this);
    const GetSignFn function = call.Allowed() ? getSign_.load() : nullptr;
    return function != nullptr ? Copied(function(text.c_str())) : "0";
}

std::string ParseModule::newparse_url(const std::string& address,
                                      const std::string& sessionid) const {
    const Call call(*this);
    const NewParseUrlFn function = call.Allowed() ? newParseUrl_.load() : nullptr;
    return function != nullptr ? Copied(function(address.c_str(), sessionid.c_str())) : address;
}

std::string ParseModule::parse_site(const std::string& address) const {
    const Call call(*this);
    const ParseSiteFn function = call.Allowed() ? parseSite_.load() : nullptr;
    return function != nullptr ? Copied(function(address.c_str())) : address;
}

bool ParseModule::UnloadWhenIdle() {
    closing_.store(true);
    if (inside_.load() != 0)
        return false;
    getSign_.store(nullptr);
    newParseUrl_.store(nullptr);
    parseSite_.store(nullptr);
    module_.Unload();
    return true;
}

}  // namespace norla
