#pragma once
// A signed file is: payload + 64-byte Ed25519 signature of the payload + the 8 bytes "NORLASIG".
#include <optional>
#include <string>
#include <string_view>

namespace norla {

// The payload of a signed file when its signature verifies against `publicKeyHex` (64 hex
// digits); nullopt for an unsigned, damaged or wrongly signed file or a malformed key.
std::optional<std::string> VerifySignedFile(std::string_view signedBytes,
                                            std::string_view publicKeyHex);

}  // namespace norla
