/*
 * A demo sign-in service: Login takes a form body, checks its MD5 signature against the salt,
 * matches phone and password against the catalogue's accounts and issues a random hex token.
 * Tokens map to phones in a mutex-guarded map that SessionPhone reads; when a session file is set,
 * each new token is appended to it as a "token phone" line, which the constructor reads back so
 * sessions outlive a restart. Every reply is JSON with code, msg and a data object.
 */
#include "tools/demo-service/Accounts.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tools/demo-service/Catalogue.h"

namespace norla::demo {
namespace {

// Writes each byte as two lower-case hex digits, high nibble first: 0xA5 becomes "a5".
std::string Hex(const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The value of `key` in a form body; the service takes values as they stand (no decoding).
std::string FormValue(std::string_view body, std::string_view key) {
    // Splits on '&' and returns the value of the first pair whose name matches exactly; segments
    // without '=' are skipped and a missing key gives an empty value. The loop runs while start <=
    // size so a trailing empty segment is visited: for "a=1&" start reaches 4, yields an empty
    // pair, then stops at 5.
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == key)
            return std::string(pair.substr(equals + 1));
        start = end + 1;
    }
    return {};
}

std::string Reply(int code, std::string_view message, nlohmann::json data = nullptr) {
    nlohmann::json reply = {{"code", code}, {"msg", message}};
    // A null data becomes an empty object, so a reply always carries a data member.
    reply["data"] = data.is_null() ? nlohmann::json::object() : std::move(data);
    return reply.dump();
}

std::string NewToken() {
    unsigned char bytes[16];
    // RAND_bytes returns 1 on success; on failure the token is empty, which Login answers with
    // code 500.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    return Hex(bytes, sizeof bytes);
}

}  // namespace

std::string Md5Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest stores the digest length in size (16 for MD5), giving 32 hex digits; a failed
    // digest gives an empty text.
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1)
        return {};
    return Hex(digest, size);
}

AccountBook::AccountBook(std::string signSalt, std::filesystem::path sessionFile)
    : signSalt_(std::move(signSalt)), sessionFile_(std::move(sessionFile)) {
    if (sessionFile_.empty())
        return;
    // Reads whitespace-separated token and phone pairs until a read fails; a later line with the
    // same token overwrites an earlier one, and a missing file leaves no sessions.
    std::ifstream in(sessionFile_);
    std::string token, phone;
    while (in >> token >> phone)
        sessions_[token] = phone;
}

std::string AccountBook::Login(std::string_view body, int64_t now) {
    // The signature is the text after the last "&sign="; a body without it is a parameter error,
    // as is one lacking phone, passwd or uuid.
    const size_t signAt = body.rfind("&sign=");
    if (signAt == std::string_view::npos)
        return Reply(101, "参数错误");
    const std::string phone = FormValue(body, "phone");
    const std::string passwd = FormValue(body, "passwd");
    if (phone.empty() || passwd.empty() || FormValue(body, "uuid").empty())
        return Reply(101, "参数错误");
    // The sign covers everything before "&sign=", as the parse module's getSign computes it.
    if (body.substr(signAt + 6) != Md5Hex(std::string(body.substr(0, signAt)) + signSalt_))
        return Reply(102, "签名校验失败");

    const Account* account = nullptr;
    // Scans every account and keeps the last with this phone, so a duplicated phone resolves to
    // its later entry.
    for (const Account& candidate : Accounts()) {
        if (candidate.phone == phone)
            account = &candidate;
    }
    if (account == nullptr)
        return Reply(103, "该手机号尚未注册");
    // The client sends the MD5 hex of the password, so the stored password is hashed before
    // comparing; the device limit is checked only after the password matches.
    if (Md5Hex(account->password) != passwd)
        return Reply(104, "密码错误");
    if (account->atDeviceLimit)
        return Reply(105, "此帐号绑定登录已超过最大限制设备数！");

    const std::string token = NewToken();
    if (token.empty())
        return Reply(500, "服务器繁忙");
    {
        // The map insert and the file append share one lock, so concurrent logins neither race on
        // the map nor interleave their lines in the file.
        std::lock_guard lock(mutex_);
        sessions_[token] = phone;
        if (!sessionFile_.empty()) {
            std::ofstream out(sessionFile_, std::ios::app);
            out << token << ' ' << phone << '\n';
            out.close();
            // Tokens are secrets: readable by their owner only.
            std::error_code error;
            std::filesystem::permissions(
                sessionFile_,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
        }
    }
    // tstime is 30 days ahead for every account, while vip_expire_time is 365 days for vipLevel 3
    // and 30 otherwise: 31536000 against 2592000 seconds past now.
    const int64_t day = 24 * 3600;
    nlohmann::json data = {{"phone_num", phone},
                           {"loginSign", token},
                           {"vip_level", account->vipLevel},
                           {"tstime", now + 30 * day},
                           {"vip_expire_time", now + (account->vipLevel == 3 ? 365 : 30) * day}};
    return Reply(200, "登录成功", std::move(data));
}

std::string AccountBook::SessionPhone(std::string_view token) const {
    // The transparent std::less<> comparator lets the string_view token be looked up without
    // building a string.
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(token);
    return found == sessions_.end() ? std::string() : found->second;
}

}  // namespace norla::demo
