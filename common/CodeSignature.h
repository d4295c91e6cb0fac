#pragma once
// Signed files say what they are. A signed file is
//
//   payload | label | label length (4 bytes, big-endian) | signature (64 bytes) | "NORLASG2"
//
// where the label is the text "<kind>\n<name>\n<version>": the kind ("module", "engine" or
// "update"), the file's name as the player or the updater installs it, and its version (numbers
// joined by dots, such as "3" or "20261217.1"). The Ed25519 signature covers
// "NORLASG2" | label length | label | payload, so a publisher's file of one kind, name or version
// cannot pass for another, and a reader refuses a file older than the one it has. Files of the
// first format (payload | signature | "NORLASIG", no label) are no longer read: the player
// fetches a stored one again, as it does any file that fails its check.
#include <cstddef>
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

enum class SignedKind { Module, Engine, Update };

// "module", "engine" or "update".
std::string_view SignedKindName(SignedKind kind);
std::optional<SignedKind> SignedKindFromName(std::string_view name);

// What a signed file says it is.
struct SignedLabel {
    SignedKind kind = SignedKind::Module;
    std::string name;     // no line break; not empty
    std::string version;  // numbers joined by dots
};

// Compares two versions number by number (a missing number counts as 0): below zero when `a` is
// older than `b`, zero when they are the same version, above zero when `a` is newer.
int CompareVersions(std::string_view a, std::string_view b);
// True for numbers joined by dots, each at most 18 digits.
bool IsVersion(std::string_view version);

// The signed file; nullopt for a malformed private key or label.
std::optional<std::string> SignPayload(std::string_view payload, const SignedLabel& label,
                                       std::string_view privateKeyHex);

struct SignedFile {
    std::string payload;
    SignedLabel label;
};

// The payload and label of a signed file whose signature verifies against `publicKeyHex`;
// nullopt for an unsigned, damaged or wrongly signed file or a malformed key.
std::optional<SignedFile> VerifySignedFile(std::string_view signedBytes,
                                           std::string_view publicKeyHex);

// The same, for a file that must be of `kind` and `name`, and not older than `oldestVersion`
// (empty or no version: any version).
std::optional<SignedFile> VerifySignedFileAs(std::string_view signedBytes,
                                             std::string_view publicKeyHex, SignedKind kind,
                                             std::string_view name,
                                             std::string_view oldestVersion = {});

// The label a signed file claims, read without checking its signature: for the version a new
// file must not be older than. Nullopt when there is none.
std::optional<SignedLabel> ClaimedLabel(std::string_view signedBytes);

}  // namespace norla
