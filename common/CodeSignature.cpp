/*
 * Builds and checks signed files. SignPayload renders the label and signs marker, label length,
 * label and payload with an Ed25519 seed, then appends label, length, signature and marker to the
 * payload. VerifySignedFile runs the same pieces backward: SplitSignedFile cuts the trailer by
 * fixed sizes, ParseLabel reads the label, and SignedMessage rebuilds the exact signed bytes for
 * OpenSSL to check. VerifySignedFileAs then matches kind, name and a lowest version, while
 * ClaimedLabel reads the label with no check at all. Keys travel as 64 hex digits.
 */
#include "common/CodeSignature.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace norla {
namespace {

constexpr std::string_view kMarker = "NORLASG2";
constexpr size_t kSignatureSize = 64;
constexpr size_t kKeySize = 32;
constexpr size_t kLengthSize = 4;
// Label texts are capped here both when signing and when splitting, so any label written can be
// read back and a damaged length cannot reach further.
constexpr size_t kLargestLabel = 1024;
// Eighteen digits stay below 10^18, so VersionNumbers cannot overflow a uint64 on a version
// IsVersion accepted.
constexpr size_t kLongestVersionNumber = 18;

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// Takes exactly 64 hex digits in either case, two per byte from the first: "0aFF" would give 0x0A
// then 0xFF. Any other length or character yields nullopt.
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
    // For Ed25519 the raw private key is the 32-byte seed that SignPayload expects. Each size goes
    // in as the buffer's size and comes back as the count written, and only that many bytes are
    // turned into hex.
    size_t privSize = priv.size();
    size_t pubSize = pub.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), priv.data(), &privSize) <= 0 ||
        EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &pubSize) <= 0) {
        return std::nullopt;
    }
    return SigningKeyPair{ToHex(priv.data(), privSize), ToHex(pub.data(), pubSize)};
}

namespace {

// Writes big-endian: a size of 300 (0x12C) becomes the bytes 00 00 01 2C.
std::string LengthBytes(size_t size) {
    std::string bytes(kLengthSize, '\0');
    for (size_t i = 0; i < kLengthSize; ++i)
        bytes[i] = static_cast<char>((size >> (8 * (kLengthSize - 1 - i))) & 0xFF);
    return bytes;
}

size_t LengthFrom(std::string_view bytes) {
    size_t size = 0;
    for (size_t i = 0; i < kLengthSize; ++i)
        size = (size << 8) | static_cast<unsigned char>(bytes[i]);
    return size;
}

// Refuses a name with a line break, because ParseLabel splits on the first two breaks and would
// read such a label differently.
std::optional<std::string> LabelText(const SignedLabel& label) {
    if (label.name.empty() || label.name.find('\n') != std::string::npos ||
        !IsVersion(label.version))
        return std::nullopt;
    std::string text =
        std::string(SignedKindName(label.kind)) + "\n" + label.name + "\n" + label.version;
    if (text.size() > kLargestLabel)
        return std::nullopt;
    return text;
}

// The kind is the text before the first break, the name lies between the first two, and the
// version is all the rest. A version holding a further break fails IsVersion.
std::optional<SignedLabel> ParseLabel(std::string_view text) {
    const size_t first = text.find('\n');
    const size_t second = first == std::string_view::npos ? first : text.find('\n', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::optional<SignedKind> kind = SignedKindFromName(text.substr(0, first));
    SignedLabel label;
    label.name = std::string(text.substr(first + 1, second - first - 1));
    label.version = std::string(text.substr(second + 1));
    if (!kind || label.name.empty() || !IsVersion(label.version))
        return std::nullopt;
    label.kind = *kind;
    return label;
}

// What the signature covers.
std::string SignedMessage(std::string_view label, std::string_view payload) {
    std::string message;
    // The length before the label fixes where the label ends and the payload begins, so bytes
    // moved from one to the other no longer verify.
    message.reserve(kMarker.size() + kLengthSize + label.size() + payload.size());
    message.append(kMarker).append(LengthBytes(label.size())).append(label).append(payload);
    return message;
}

// The parts of a signed file, not yet checked.
struct Parts {
    std::string_view payload;
    std::string_view label;
    std::string_view signature;
};

// The trailer is 4 + 64 + 8 = 76 bytes. Example: a 200-byte file has its length at 124. A length
// of 20 puts the label at 104..123, the payload at 0..103 and the signature at 128..191.
std::optional<Parts> SplitSignedFile(std::string_view bytes) {
    const size_t trailer = kLengthSize + kSignatureSize + kMarker.size();
    if (bytes.size() < trailer || bytes.substr(bytes.size() - kMarker.size()) != kMarker)
        return std::nullopt;
    const size_t lengthAt = bytes.size() - trailer;
    const size_t labelSize = LengthFrom(bytes.substr(lengthAt, kLengthSize));
    if (labelSize > kLargestLabel || labelSize > lengthAt)
        return std::nullopt;
    Parts parts;
    parts.payload = bytes.substr(0, lengthAt - labelSize);
    parts.label = bytes.substr(lengthAt - labelSize, labelSize);
    parts.signature = bytes.substr(lengthAt + kLengthSize, kSignatureSize);
    return parts;
}

// Expects a version IsVersion accepted. Trailing zeros are dropped, so "1.0" and "1" both give
// [1].
std::vector<uint64_t> VersionNumbers(std::string_view version) {
    std::vector<uint64_t> numbers;
    uint64_t number = 0;
    for (const char c : version) {
        if (c == '.') {
            numbers.push_back(number);
            number = 0;
        } else {
            number = number * 10 + static_cast<uint64_t>(c - '0');
        }
    }
    numbers.push_back(number);
    while (!numbers.empty() && numbers.back() == 0)
        numbers.pop_back();
    return numbers;
}

}  // namespace

std::string_view SignedKindName(SignedKind kind) {
    switch (kind) {
        case SignedKind::Module:
            return "module";
        case SignedKind::Engine:
            return "engine";
        case SignedKind::Update:
            return "update";
    }
    return "module";
}

std::optional<SignedKind> SignedKindFromName(std::string_view name) {
    for (const SignedKind kind : {SignedKind::Module, SignedKind::Engine, SignedKind::Update}) {
        if (SignedKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

// Refuses an empty text, an empty part such as "1..2" or "1.", and any part longer than
// kLongestVersionNumber digits.
bool IsVersion(std::string_view version) {
    size_t digits = 0;
    for (const char c : version) {
        if (c == '.') {
            if (digits == 0)
                return false;
            digits = 0;
        } else if (c >= '0' && c <= '9' && ++digits <= kLongestVersionNumber) {
            continue;
        } else {
            return false;
        }
    }
    return digits > 0;
}

// Compares the zero-trimmed lists lexicographically: "1.2" against "1.10" compares [1,2] with
// [1,10] and gives -1.
int CompareVersions(std::string_view a, std::string_view b) {
    const std::vector<uint64_t> first = VersionNumbers(a);
    const std::vector<uint64_t> second = VersionNumbers(b);
    if (first == second)
        return 0;
    return std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end())
               ? -1
               : 1;
}

std::optional<std::string> SignPayload(std::string_view payload, const SignedLabel& label,
                                       std::string_view privateKeyHex) {
    const std::optional<std::string> labelText = LabelText(label);
    auto seed = KeyFromHex(privateKeyHex);
    if (!labelText || !seed)
        return std::nullopt;
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed->data(), seed->size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // OpenSSL's Ed25519 takes no digest (the nullptr) and signs the whole message in one
    // EVP_DigestSign call.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) <= 0) {
        return std::nullopt;
    }
    const std::string message = SignedMessage(*labelText, payload);
    std::array<unsigned char, kSignatureSize> signature{};
    size_t size = signature.size();
    if (EVP_DigestSign(ctx.get(), signature.data(), &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) <= 0) {
        return std::nullopt;
    }
    // The label appended is the very text that was signed, then its length, the signature and the
    // marker, in the order SplitSignedFile cuts them.
    std::string out(payload);
    out.append(*labelText).append(LengthBytes(labelText->size()));
    out.append(reinterpret_cast<const char*>(signature.data()), size);
    out.append(kMarker);
    return out;
}

std::optional<SignedLabel> ClaimedLabel(std::string_view signedBytes) {
    const std::optional<Parts> parts = SplitSignedFile(signedBytes);
    return parts ? ParseLabel(parts->label) : std::nullopt;
}

std::optional<SignedFile> VerifySignedFile(std::string_view signedBytes,
                                           std::string_view publicKeyHex) {
    const std::optional<Parts> parts = SplitSignedFile(signedBytes);
    auto pub = KeyFromHex(publicKeyHex);
    if (!parts || !pub)
        return std::nullopt;
    std::optional<SignedLabel> label = ParseLabel(parts->label);
    if (!label)
        return std::nullopt;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub->data(), pub->size()));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) <= 0) {
        return std::nullopt;
    }
    // The message is rebuilt from the label bytes as they stand in the file, not from the parsed
    // label, so exactly the signed bytes are checked.
    const std::string message = SignedMessage(parts->label, parts->payload);
    // Only a result of 1 passes: 0 is a wrong signature and a negative value an error.
    if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(parts->signature.data()),
                         parts->signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()),
                         message.size()) != 1) {
        return std::nullopt;
    }
    return SignedFile{std::string(parts->payload), std::move(*label)};
}

std::optional<SignedFile> VerifySignedFileAs(std::string_view signedBytes,
                                             std::string_view publicKeyHex, SignedKind kind,
                                             std::string_view name,
                                             std::string_view oldestVersion) {
    std::optional<SignedFile> file = VerifySignedFile(signedBytes, publicKeyHex);
    if (!file || file->label.kind != kind || file->label.name != name)
        return std::nullopt;
    // A floor that is no version (a damaged record) bounds nothing.
    if (IsVersion(oldestVersion) && CompareVersions(file->label.version, oldestVersion) < 0)
        return std::nullopt;
    return file;
}

}  // namespace norla
