// Reference parse module for the demo and the tests. Rules: see README.md beside this file.
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

// Exports keep C names and default visibility, so a loader can find them by name, as with dlsym.
#define NORLA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Used when NORLA_DEMO_SALT is unset or empty; Setting treats an empty variable like an unset one.
constexpr std::string_view kDefaultSalt = "norla-demo-salt";
constexpr std::string_view kDefaultService = "http://127.0.0.1:8080";
constexpr std::string_view kServiceScheme = "norla://";
constexpr std::string_view kCodePrefix = "code/";

// Each export answers in its own per-thread buffer; the caller copies the text at once.
thread_local std::string signAnswer;
thread_local std::string resolveAnswer;
thread_local std::string siteAnswer;

// The returned view points into the environment or at the fallback, so callers use or copy it
// before the variable can change.
std::string_view Setting(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string_view(value) : fallback;
}

// Lowercase hex of the MD5 digest, two characters per byte (32 for MD5); an empty string when
// EVP_Digest fails.
std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

// Escapes quotes and backslashes but drops control characters below 0x20 instead of escaping them,
// so a newline simply disappears; bytes of 0x80 and above pass through unchanged.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out.push_back(c);
    }
    return out + "\"";
}

// host, uagent and referer are always empty strings.
std::string PlayAnswer(std::string_view url, std::string_view cookie) {
    return "{\"url\":" + JsonString(url) +
           ",\"host\":\"\",\"uagent\":\"\",\"referer\":\"\",\"cookie\":" + JsonString(cookie) + "}";
}

// Only the letters of text are folded to lowercase, so suffix must already be lowercase.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size())
        return false;
    text.remove_prefix(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// NORLA_DEMO_HOLD: tests keep a call inside the module. The call makes "<file>.in" and then
// waits while <file> exists (a minute at most).
void HoldWhileAsked() {
    const char* hold = std::getenv("NORLA_DEMO_HOLD");
    if (hold == nullptr || *hold == '\0')
        return;
    // The .in file tells the waiting test that a call has entered; without O_EXCL, a file that
    // already exists is reused.
    const int entered =
        ::open((std::string(hold) + ".in").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (entered >= 0)
        ::close(entered);
    // Polls every 5 ms, and waited counts milliseconds, so the wait ends after about 60 s even if
    // the file stays.
    for (int waited = 0; waited < 60000 && ::access(hold, F_OK) == 0; waited += 5)
        ::usleep(5000);
}

}  // namespace

NORLA_EXPORT int init(void*) {
    HoldWhileAsked();
    const char* forced = std::getenv("NORLA_DEMO_INIT_RESULT");
    // A non-empty NORLA_DEMO_INIT_RESULT replaces the default result of 1; atoi turns non-numeric
    // text into 0.
    return forced != nullptr && *forced != '\0' ? std::atoi(forced) : 1;
}

NORLA_EXPORT const char* getSign(const char* text) {
    HoldWhileAsked();
    std::string input = text != nullptr ? text : "";
    // The salt goes after the text, so the hash covers text followed by the salt; a null text
    // hashes the salt alone.
    input.append(Setting("NORLA_DEMO_SALT", kDefaultSalt));
    signAnswer = Md5Hex(input);
    return signAnswer.c_str();
}

NORLA_EXPORT const char* newparse_url(const char* address, const char* sessionid) {
    const std::string_view text = address != nullptr ? address : "";
    const std::string_view session = sessionid != nullptr ? sessionid : "";
    if (text.substr(0, kServiceScheme.size()) != kServiceScheme) {
        resolveAnswer = text;  // not a service address: played as it stands
        return resolveAnswer.c_str();
    }
    std::string_view channel = text.substr(kServiceScheme.size());
    // Without a session id, the answer's url is the text "401", not an address.
    if (session.empty()) {
        resolveAnswer = PlayAnswer("401", "");
    } else if (channel.substr(0, kCodePrefix.size()) == kCodePrefix) {
        resolveAnswer = PlayAnswer(channel.substr(kCodePrefix.size()), "");
    } else {
        std::string url(Setting("NORLA_DEMO_SERVICE", kDefaultService));
        while (!url.empty() && url.back() == '/')
            url.pop_back();
        url.append("/live/").append(channel).append(".m3u8");
        resolveAnswer = PlayAnswer(url, "sessionid=" + std::string(session));
    }
    return resolveAnswer.c_str();
}

NORLA_EXPORT const char* parse_site(const char* pageUrl) {
    std::string_view page = pageUrl != nullptr ? pageUrl : "";
    // Query and fragment are cut off before the extension test, so a.html?x=1 still matches, and
    // the answer leaves them out too.
    page = page.substr(0, page.find_first_of("?#"));
    siteAnswer.clear();
    // The first matching extension is replaced by .mp4, for example /v/Clip.HTML becomes
    // /v/Clip.mp4; any other page gives an empty string.
    for (std::string_view extension : {".html", ".shtml"}) {
        if (EndsWithNoCase(page, extension)) {
            siteAnswer.assign(page.substr(0, page.size() - extension.size())).append(".mp4");
            break;
        }
    }
    return siteAnswer.c_str();
}
