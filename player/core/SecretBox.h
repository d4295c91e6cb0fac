#pragma once
// Protection of secrets kept in the settings file: AES-256-GCM under a random per-user key held
// in its own file (mode 0600). A protected text is "enc1:" followed by the hexadecimal digits of
// nonce, ciphertext and tag; the value's name is bound in as associated data, so a protected
// value copied under another name does not open.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norla {

class SecretBox {
  public:
    explicit SecretBox(std::filesystem::path keyFile);

    // The protected form of `clear`; creates the key file on first use. nullopt when no key can be
    // read or made (the secret is then not to be stored at all).
    std::optional<std::string> Protect(std::string_view name, std::string_view clear) const;
    // The clear text; nullopt when `stored` is not a protected text or does not open with the key.
    std::optional<std::string> Unprotect(std::string_view name, std::string_view stored) const;

    static constexpr std::string_view kPrefix = "enc1:";

  private:
    std::filesystem::path keyFile_;
};

}  // namespace norla
