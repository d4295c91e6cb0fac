#pragma once
// The TV service's sign-in API and its sessions.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace norla::demo {

// MD5 as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view text);

class AccountBook {
  public:
    // `signSalt` is the salt of the parse module's getSign. Sessions are kept in `sessionFile`
    // (may be empty: memory only) so that a player keeps its sign-in across service restarts.
    AccountBook(std::string signSalt, std::filesystem::path sessionFile);

    // Answers one login request body ("channel=…&mac=…&passwd=…&phone=…&phone_code=86&uuid=…
    // &sign=…") with the reply JSON (UTF-8). `now` is seconds since 1970.
    std::string Login(std::string_view body, int64_t now);

    // The phone number of a live session token; empty when the token is unknown.
    std::string SessionPhone(std::string_view token) const;

  private:
    std::string signSalt_;
    std::filesystem::path sessionFile_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> sessions_;  // token → phone
};

}  // namespace norla::demo
