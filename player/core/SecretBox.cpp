/*
 * Seals and opens short secrets with AES-256-GCM under a 32-byte key that is read from the key
 * file, or first written to it. Protect loads or makes the key, draws a fresh 12-byte nonce, feeds
 * the value's name as associated data and then the clear text, and appends the 16-byte tag. The
 * result is nonce, ciphertext and tag as lower-case hex after kPrefix. Unprotect reverses that
 * layout and only reads the key, so it never creates one. Key bytes are held in a Key object that
 * wipes them when it is destroyed.
 */
#include "player/core/SecretBox.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "player/core/AtomicFile.h"
#include "player/core/Hex.h"

namespace norla {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

// Key bytes are wiped when they go out of scope.
class Key {
  public:
    ~Key() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    unsigned char* Data() { return bytes_.data(); }
    const unsigned char* Data() const { return bytes_.data(); }

  private:
    std::array<unsigned char, kKeySize> bytes_{};
};

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// The file is accepted only when it was read to its end and is exactly 32 bytes long. A short,
// long or partly read file leaves `key` unfilled and gives false. The read buffer is wiped in both
// cases.
bool ReadKey(const std::filesystem::path& file, Key& key) {
    FileContent content = ReadFileContent(file);
    std::string& bytes = content.bytes;
    const bool ok = content.whole && bytes.size() == kKeySize;
    if (ok)
        std::copy(bytes.begin(), bytes.end(), key.Data());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return ok;
}

// Reads the key, making a new one when there is none; a damaged key file is replaced, since
// nothing it protected can be opened anyway.
bool ReadOrCreateKey(const std::filesystem::path& file, Key& key) {
    if (ReadKey(file, key))
        return true;
    if (!EnsurePrivateFolder(file.parent_path()))
        return false;
    if (RAND_bytes(key.Data(), kKeySize) != 1)
        return false;
    const std::string_view bytes(reinterpret_cast<const char*>(key.Data()), kKeySize);
    std::error_code error;
    // A missing file is created exclusively, so two copies starting together end up with one key:
    // the one that loses drops its random bytes and reads the other's key. A file that exists but
    // is unreadable or the wrong size is replaced atomically.
    if (!std::filesystem::exists(file, error)) {
        switch (CreateFileExclusively(file, bytes, 0600)) {
            case CreateResult::Created:
                return true;
            case CreateResult::AlreadyExists:  // another copy of the program was first
                return ReadKey(file, key);
            case CreateResult::Failed:
                return false;
        }
    }
    return WriteFileAtomically(file, bytes, 0600);
}

// OpenSSL takes lengths as int, so sizes above INT32_MAX are refused rather than narrowed.
bool ToIntSize(size_t size, int& out) {
    if (size > static_cast<size_t>(INT32_MAX))
        return false;
    out = static_cast<int>(size);
    return true;
}

}  // namespace

SecretBox::SecretBox(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

std::optional<std::string> SecretBox::Protect(std::string_view name, std::string_view clear) const {
    Key key;
    if (!ReadOrCreateKey(keyFile_, key))
        return std::nullopt;
    int nameSize = 0;
    int clearSize = 0;
    if (!ToIntSize(name.size(), nameSize) || !ToIntSize(clear.size(), clearSize)) {
        return std::nullopt;
    }
    // Buffer layout: the nonce in bytes 0 to 11, then the ciphertext, which is as long as the
    // clear text, then the tag. A 5-byte secret makes 33 bytes, so 66 hex digits follow the
    // prefix.
    std::string sealed(kNonceSize + clear.size() + kTagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    if (RAND_bytes(out, kNonceSize) != 1)
        return std::nullopt;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // The first update, with a null output, passes the name only as associated data. GCM emits no
    // bytes at the final step, so the tag is placed directly after the ciphertext.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.Data(), out) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(name.data()), nameSize) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out + kNonceSize, &length,
                          reinterpret_cast<const unsigned char*>(clear.data()), clearSize) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + kNonceSize + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                            out + kNonceSize + clear.size()) != 1) {
        return std::nullopt;
    }
    return std::string(kPrefix) + HexLower(sealed);
}

std::optional<std::string> SecretBox::Unprotect(std::string_view name,
                                                std::string_view stored) const {
    if (stored.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    std::optional<std::string> sealed = ParseHex(stored.substr(kPrefix.size()));
    // Anything shorter than nonce plus tag cannot be a sealed value. Exactly 28 bytes opens as an
    // empty clear text.
    if (!sealed || sealed->size() < kNonceSize + kTagSize)
        return std::nullopt;
    Key key;
    if (!ReadKey(keyFile_, key))
        return std::nullopt;
    const size_t clearSize = sealed->size() - kNonceSize - kTagSize;
    int nameSize = 0;
    int sealedClearSize = 0;
    if (!ToIntSize(name.size(), nameSize) || !ToIntSize(clearSize, sealedClearSize)) {
        return std::nullopt;
    }
    auto* in = reinterpret_cast<unsigned char*>(sealed->data());
    std::string clear(clearSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(clear.data());
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // The expected tag must be set before the final step, because that step is where a wrong key,
    // a wrong name or a damaged byte is detected. On any failure the partly written clear text is
    // wiped.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.Data(), in) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(name.data()), nameSize) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &length, in + kNonceSize, sealedClearSize) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize,
                            in + kNonceSize + clearSize) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + length, &length) != 1) {
        OPENSSL_cleanse(clear.data(), clear.size());
        return std::nullopt;
    }
    return clear;
}

}  // namespace norla
