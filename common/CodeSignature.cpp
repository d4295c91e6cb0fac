#include "common/CodeSignature.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace norla {
namespace {

constexpr std::string_view kMarker = "NORLASIG";
constexpr size_t kSignatureSize = 64;
constexpr size_t kKeySize = 32;

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

std::optional<std::array<unsigned char, kKeySize>> KeyFromHex(std::string_view hex) {
    if (hex.size() != kKeySize * 2)
        return std::nullopt;
    std::array<unsigned char, kKeySize> key{};
    for (size_t i = 0; i < kKeySize; ++i) {
        int value = 0;
        for (char c : hex.substr(i * 2, 2)) {
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= c - '0';
            } else if (c >= 'a' && c <= 'f') {
                value |= c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                value |= c - 'A' + 10;
            } else {
                return std::nullopt;
            }
        }
        key[i] = static_cast<unsigned char>(value);
    }
    return key;
}

std::string ToHex(const unsigned char* bytes, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return hex;
}

}  // namespace

std::optional<SigningKeyPair> GenerateSigningKeyPair() {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &raw) <= 0) {
        return std::nullopt;
    }
    Pkey key(raw);
    std::array<unsigned char, kKeySize> priv{};
    std::array<unsigned char, kKeySize> pub{};
    size_t privSize = priv.size();
    size_t pubSize = pub.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), priv.data(), &privSize) <= 0 ||
        EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &pubSize) <= 0) {
        return std::nullopt;
    }
    return SigningKeyPair{ToHex(priv.data(), privSize), ToHex(pub.data(), pubSize)};
}

std::optional<std::string> SignPayload(std::string_view payload, std::string_view privateKeyHex) {
    auto seed = KeyFromHex(privateKeyHex);
    if (!seed)
        return std::nullopt;
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed->data(), seed->size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) <= 0) {
        return std::nullopt;
    }
    std::array<unsigned char, kSignatureSize> signature{};
    size_t size = signature.size();
    if (EVP_DigestSign(ctx.get(), signature.data(), &size,
                       reinterpret_cast<const unsigned char*>(payload.data()),
                       payload.size()) <= 0) {
        return std::nullopt;
    }
    std::string out(payload);
    out.append(reinterpret_cast<const char*>(signature.data()), size);
    out.append(kMarker);
    return out;
}

std::optional<std::string> VerifySignedFile(std::string_view signedBytes,
                                            std::string_view publicKeyHex) {
    if (signedBytes.size() < kSignatureSize + kMarker.size() ||
        signedBytes.substr(signedBytes.size() - kMarker.size()) != kMarker) {
        return std::nullopt;
    }
    auto pub = KeyFromHex(publicKeyHex);
    if (!pub)
        return std::nullopt;
    const size_t payloadSize = signedBytes.size() - kMarker.size() - kSignatureSize;
    std::string_view payload = signedBytes.substr(0, payloadSize);
    std::string_view signature = signedBytes.substr(payloadSize, kSignatureSize);
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub->data(), pub->size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) <= 0) {
        return std::nullopt;
    }
    if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(payload.data()),
                         payload.size()) != 1) {
        return std::nullopt;
    }
    return std::string(payload);
}

}  // namespace norla
