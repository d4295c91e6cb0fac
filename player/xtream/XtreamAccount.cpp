#include "player/xtream/XtreamAccount.h"

#include <algorithm>
#include <cstdio>

#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/sources/SourceOptions.h"

namespace norla {
namespace {

constexpr size_t kLongestToken = 64;
constexpr size_t kLongestExtension = 8;
constexpr std::string_view kHidden = "***";

bool IsAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Bytes that never belong in a typed server address.
bool HasSpaceOrControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || c == '\\' || c == '"' || c == '<' || c == '>';
    });
}

// A user or password taken from an address: percent-escapes stand for UTF-8. nullopt for bytes
// that are no text (they could not be sent as they were typed).
std::optional<std::string> DecodeCredential(std::string_view raw) {
    std::string decoded = PercentDecode(raw);
    if (raw.find('%') != std::string_view::npos && IsUtf8Text(decoded))
        decoded = Gbk(decoded);
    if (Gbk(ToUtf8(decoded)) != decoded)
        return std::nullopt;
    return decoded;
}

// Everything but the unreserved characters, so a user or password can neither end a path
// segment nor a query value.
std::string EncodeCredential(std::string_view gbk) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : ToUtf8(gbk)) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

bool IsHostText(std::string_view host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return std::all_of(host.begin() + 1, host.end() - 1,
                           [](char c) { return IsAsciiAlnum(c) || c == ':' || c == '.'; });
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return IsAsciiAlnum(c) || c == '.' || c == '-' || c == '_';
    });
}

bool IsPathText(std::string_view path) {
    return std::all_of(path.begin(), path.end(), [](char c) {
        return IsAsciiAlnum(c) || std::string_view("/-._~%").find(c) != std::string_view::npos;
    });
}

// The value of `name` in a query ("a=1&b=2"), raw; nullopt when absent.
std::optional<std::string_view> QueryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        const size_t equals = piece.find('=');
        if (equals != std::string_view::npos && piece.substr(0, equals) == name)
            return piece.substr(equals + 1);
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// Pages of the API that a pasted address may end in; the server is the folder above them.
constexpr std::string_view kApiPages[] = {"/player_api.php", "/get.php", "/xmltv.php",
                                          "/panel_api.php"};

std::string WithPath(const XtreamAccount& account, std::string_view kind, std::string_view id,
                     std::string_view extension) {
    if (!IsXtreamToken(id) || extension.empty() || extension.size() > kLongestExtension ||
        !std::all_of(extension.begin(), extension.end(), IsAsciiAlnum)) {
        return {};
    }
    return account.server + "/" + std::string(kind) + "/" + EncodeCredential(account.user) + "/" +
           EncodeCredential(account.password) + "/" + std::string(id) + "." +
           std::string(extension);
}

std::string CredentialQuery(const XtreamAccount& account) {
    return "username=" + EncodeCredential(account.user) +
           "&password=" + EncodeCredential(account.password);
}

}  // namespace

std::optional<TypedServer> ParseServerAddress(std::string_view typed) {
    const std::string trimmed = Trim(typed);
    std::string_view text = trimmed;
    if (text.empty() || HasSpaceOrControl(text))
        return std::nullopt;
    std::string scheme = "http";
    const size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string_view::npos) {
        scheme = ToLowerAscii(text.substr(0, schemeEnd));
        if (scheme != "http" && scheme != "https")
            return std::nullopt;
        text.remove_prefix(schemeEnd + 3);
    }
    const size_t authorityEnd = text.find_first_of("/?#");
    std::string_view authority = text.substr(0, authorityEnd);
    std::string_view rest =
        authorityEnd == std::string_view::npos ? std::string_view() : text.substr(authorityEnd);

    TypedServer out;
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const size_t colon = userinfo.find(':');
        const auto user = DecodeCredential(userinfo.substr(0, colon));
        if (!user)
            return std::nullopt;
        out.account.user = *user;
        if (colon != std::string_view::npos) {
            const auto password = DecodeCredential(userinfo.substr(colon + 1));
            if (!password)
                return std::nullopt;
            out.account.password = *password;
            out.hadPassword = true;
        }
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    const size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(port)) == 0 || std::stoi(std::string(port)) > 65535) {
            return std::nullopt;
        }
    }
    if (!IsHostText(host))
        return std::nullopt;

    const size_t queryAt = rest.find('?');
    std::string_view path = rest.substr(0, std::min(queryAt, rest.find('#')));
    const std::string_view query =
        queryAt == std::string_view::npos
            ? std::string_view()
            : rest.substr(queryAt + 1, rest.find('#', queryAt) - queryAt - 1);
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    // Every API page at the end goes (a pasted address may name one twice): what is left is the
    // server, which then reads back the same from its shown form.
    bool page = false;
    for (bool found = true; found;) {
        found = false;
        for (const std::string_view name : kApiPages) {
            if (EndsWith(path, name)) {
                path.remove_suffix(name.size());
                found = page = true;
            }
        }
        while (!path.empty() && path.back() == '/')
            path.remove_suffix(1);
    }
    if (page) {
        const auto user = QueryValue(query, "username");
        if (user && out.account.user.empty())
            out.account.user = DecodeCredential(*user).value_or(std::string());
        if (const auto password = QueryValue(query, "password")) {
            out.account.password = DecodeCredential(*password).value_or(std::string());
            out.hadPassword = true;
        }
    }
    if (!IsPathText(path))
        return std::nullopt;
    out.account.server = scheme + "://" + ToLowerAscii(host) +
                         (port.empty() ? std::string() : ":" + std::string(port)) +
                         std::string(path);
    return out;
}

std::string ServerWithUser(const XtreamAccount& account) {
    if (account.user.empty())
        return account.server;
    const size_t schemeEnd = account.server.find("://");
    if (schemeEnd == std::string::npos)
        return account.server;
    return account.server.substr(0, schemeEnd + 3) + EncodeCredential(account.user) + "@" +
           account.server.substr(schemeEnd + 3);
}

std::string RedactAccount(std::string_view text, const XtreamAccount& account) {
    std::string out(text);
    const std::string user = EncodeCredential(account.user);
    const std::string password = EncodeCredential(account.password);
    const std::string hidden(kHidden);
    // The forms this file writes: path segments, query values, userinfo.
    if (!account.user.empty() || !account.password.empty()) {
        out = ReplaceAll(out, "/" + user + "/" + password + "/", "/" + hidden + "/" + hidden + "/");
    }
    if (!account.user.empty()) {
        out = ReplaceAll(out, "username=" + user, "username=" + hidden);
        out = ReplaceAll(out, "://" + user + "@", "://" + hidden + "@");
        out = ReplaceAll(out, "://" + user + ":", "://" + hidden + ":");
    }
    if (!account.password.empty()) {
        out = ReplaceAll(out, "password=" + password, "password=" + hidden);
        out = ReplaceAll(out, account.password, hidden);  // a clear one, as a user may type it
    }
    return out;
}

bool IsXtreamToken(std::string_view id) {
    return !id.empty() && id.size() <= kLongestToken &&
           std::all_of(id.begin(), id.end(),
                       [](char c) { return IsAsciiAlnum(c) || c == '_' || c == '-'; });
}

LiveFormat ChooseLiveFormat(const std::vector<std::string>& allowedFormats) {
    const auto allows = [&](std::string_view format) {
        return std::any_of(allowedFormats.begin(), allowedFormats.end(),
                           [&](const std::string& f) { return ToLowerAscii(f) == format; });
    };
    if (allowedFormats.empty() || allows("m3u8") || !allows("ts"))
        return LiveFormat::Hls;
    return LiveFormat::Ts;
}

std::string ApiAddress(const XtreamAccount& account, std::string_view action,
                       std::string_view extra) {
    std::string out = account.server + "/player_api.php?" + CredentialQuery(account);
    if (!action.empty())
        out += "&action=" + std::string(action);
    out += extra;
    return out;
}

std::string LiveAddress(const XtreamAccount& account, std::string_view streamId,
                        LiveFormat format) {
    return WithPath(account, "live", streamId, format == LiveFormat::Hls ? "m3u8" : "ts");
}

std::string FilmAddress(const XtreamAccount& account, std::string_view streamId,
                        std::string_view extension) {
    return WithPath(account, "movie", streamId, extension);
}

std::string EpisodeAddress(const XtreamAccount& account, std::string_view episodeId,
                           std::string_view extension) {
    return WithPath(account, "series", episodeId, extension);
}

std::string GuideAddress(const XtreamAccount& account) {
    return account.server + "/xmltv.php?" + CredentialQuery(account);
}

std::string TimeshiftAddress(const XtreamAccount& account, std::string_view streamId,
                             int64_t startUtc, int64_t serverOffset, int minutes,
                             TimeshiftForm form) {
    if (!IsXtreamToken(streamId) || minutes <= 0)
        return {};
    const std::string start = ServerClockText(startUtc, serverOffset);
    const std::string duration = std::to_string(minutes);
    if (form == TimeshiftForm::Php) {
        return account.server + "/streaming/timeshift.php?" + CredentialQuery(account) +
               "&stream=" + std::string(streamId) + "&start=" + start + "&duration=" + duration;
    }
    return account.server + "/timeshift/" + EncodeCredential(account.user) + "/" +
           EncodeCredential(account.password) + "/" + duration + "/" + start + "/" +
           std::string(streamId) + ".ts";
}

std::string ServerClockText(int64_t unixTime, int64_t offset) {
    const int64_t local = unixTime + offset;
    int64_t days = local / 86400;
    int64_t seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Civil date from a day count (proleptic Gregorian calendar).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld:%02lld-%02lld",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60));
    return text;
}

}  // namespace norla
