/*
 * Publishes the update host's files. It runs an external packing program on the parse module,
 * signs the packed bytes and two engine programs with SignPayload, and writes the results under
 * out/urlparse and out/codecs. Each target file is removed before it is rebuilt, so a failed step
 * leaves nothing from an earlier run behind. The returned PublishedFiles records which files were
 * written and the module's MD5.
 */
#include "tools/demo-service/Publisher.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "common/CodeSignature.h"
#include "tools/demo-service/Accounts.h"
#include "tools/demo-service/Media.h"

namespace norla::demo {
namespace fs = std::filesystem;

namespace {

// An unopenable file gives nullopt; an empty file gives an empty string.
std::optional<std::string> ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWhole(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// The demo publishes version 1 of each file; the signature says which file it is.
constexpr const char* kPublishedVersion = "1";

// The signature's fields are the kind, the output file name and version "1". It fails when the
// input cannot be read or SignPayload returns nothing.
bool SignFile(const fs::path& in, SignedKind kind, const std::string& key, const fs::path& out) {
    const auto payload = ReadWhole(in);
    if (!payload)
        return false;
    const auto signedFile =
        SignPayload(*payload, {kind, out.filename().string(), kPublishedVersion}, key);
    return signedFile && WriteWhole(out, *signedFile);
}

}  // namespace

PublishedFiles Publish(const fs::path& binDir, const std::string& privateKeyHex,
                       const fs::path& out) {
    PublishedFiles files;
    std::error_code error;
    // The error_code overloads report failure instead of throwing; the errors are ignored here and
    // surface later as a failed write.
    fs::create_directories(out / "urlparse", error);
    fs::create_directories(out / "codecs", error);

    // The signature covers the packed file as served, so a download is checked before anything
    // inflates it.
    const fs::path module = out / "urlparse" / "mediaplayer.ax";
    const fs::path packedImage = out / "urlparse" / "module.packed";
    fs::remove(module, error);
    if (RunProgram({(binDir / "norla-packmodule").string(),
                    (binDir / "norla-parse-module.so").string(), packedImage.string()}) &&
        SignFile(packedImage, SignedKind::Module, privateKeyHex, module)) {
        // moduleMd5 is taken from the signed file as written, not from the packed image.
        if (const auto signedModule = ReadWhole(module)) {
            files.module = true;
            files.moduleMd5 = Md5Hex(*signedModule);
        }
    }
    // The packed intermediate is removed whether or not signing succeeded.
    fs::remove(packedImage, error);

    // Each program found in binDir adds one, so codecs ends up between 0 and 2.
    for (const char* name : {"tvbus", "forceshell"}) {
        fs::remove(out / "codecs" / name, error);
        if (SignFile(binDir / name, SignedKind::Engine, privateKeyHex, out / "codecs" / name))
            ++files.codecs;
    }
    return files;
}

}  // namespace norla::demo
