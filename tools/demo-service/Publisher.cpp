#include "tools/demo-service/Publisher.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "tools/codesign/CodeSignature.h"
#include "tools/demo-service/Accounts.h"
#include "tools/demo-service/Media.h"

namespace norla::demo {
namespace fs = std::filesystem;

namespace {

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

bool SignFile(const fs::path& in, const std::string& key, const fs::path& out) {
    const auto payload = ReadWhole(in);
    if (!payload)
        return false;
    const auto signedFile = SignPayload(*payload, key);
    return signedFile && WriteWhole(out, *signedFile);
}

}  // namespace

PublishedFiles Publish(const fs::path& binDir, const std::string& privateKeyHex,
                       const fs::path& out) {
    PublishedFiles files;
    std::error_code error;
    fs::create_directories(out / "urlparse", error);
    fs::create_directories(out / "codecs", error);

    const fs::path module = out / "urlparse" / "mediaplayer.ax";
    const fs::path signedImage = out / "urlparse" / "module.signed";
    fs::remove(module, error);
    if (SignFile(binDir / "norla-parse-module.so", privateKeyHex, signedImage) &&
        RunProgram(
            {(binDir / "norla-packmodule").string(), signedImage.string(), module.string()})) {
        if (const auto packed = ReadWhole(module)) {
            files.module = true;
            files.moduleMd5 = Md5Hex(*packed);
        }
    }
    fs::remove(signedImage, error);

    for (const char* name : {"tvbus", "forceshell"}) {
        fs::remove(out / "codecs" / name, error);
        if (SignFile(binDir / name, privateKeyHex, out / "codecs" / name))
            ++files.codecs;
    }
    return files;
}

}  // namespace norla::demo
