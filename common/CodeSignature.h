#pragma once
// A signed file is: payload + 64-byte Ed25519 signature of the payload + the 8 bytes "NORLASIG".
#include <optional>
#include <string>
#include <string_view>

namespace norla {

struct SigningKeyPair {
    std::string privateKeyHex;  // 64 hex digits (raw Ed25519 seed)
    std::string publicKeyHex;   // 64 hex digits
};

// A fresh throwaway key pair; nullopt only when the crypto library fails.
std::optional<SigningKeyPair> GenerateSigningKeyPair();

// payload + signature + "NORLASIG"; nullopt for a malformed private key.
std::optional<std::string> SignPayload(std::string_view payload, std::string_view privateKeyHex);

// The payload of a signed file when its signature verifies against `publicKeyHex`; nullopt for
// an unsigned, damaged or wrongly signed file or a malformed key.
std::optional<std::string> VerifySignedFile(std::string_view signedBytes,
                                            std::string_view publicKeyHex);

}  // namespace norla
