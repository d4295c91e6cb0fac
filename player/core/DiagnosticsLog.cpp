/*
 * Writes diagnostic lines to standard error or appends them to the file that NORLA_LOG names. Each
 * line has its address credentials masked and is converted from code page 936 to UTF-8. The
 * masking works on a copy of the text in three kinds of pass: query values, userinfo, then the
 * user and password path segments for each stream kind. Each pass resumes its search just after
 * the mark it wrote.
 */
#include "player/core/DiagnosticsLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "player/core/AtomicFile.h"
#include "player/core/Text.h"

namespace norla {

bool LogEnabled() {
    const char* path = std::getenv("NORLA_LOG");
    return path != nullptr && *path != '\0';
}

void LogEvent(std::string_view category, std::string_view gbkText) {
    // The variable is read on every call, so a change made to it during the run applies from the
    // next line on.
    const char* path = std::getenv("NORLA_LOG");
    if (path == nullptr || *path == '\0')
        return;
    std::string line(category);
    line += ": ";
    line += ToUtf8(HideAddressCredentials(gbkText));
    line += '\n';
    // Workers log too; one lock keeps lines whole.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (std::string_view(path) == kLogToStandardError) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return;
    }
    // Private to the user: the log shows what was watched.
    AppendToFile(path, line, 0600);
}

namespace {

constexpr std::string_view kHidden = "***";
// Where an address ends inside a log line.
constexpr std::string_view kAddressEnd = " \t\r\n\"'<>";

// Replaces [from, to) of `text` with the hidden mark; the position after the mark.
size_t Hide(std::string& text, size_t from, size_t to) {
    text.replace(from, to - from, kHidden);
    return from + kHidden.size();
}

void HideQueryValues(std::string& text, std::string_view name) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
        // A name only counts when it starts a query parameter, so "xusername=" is passed over;
        // "?username=bob&t=1" becomes "?username=***&t=1".
        if (at == 0 || (text[at - 1] != '?' && text[at - 1] != '&')) {
            at += name.size();
            continue;
        }
        const size_t from = at + name.size();
        size_t to = text.find_first_of(std::string(kAddressEnd) + "&#", from);
        to = to == std::string::npos ? text.size() : to;
        // An empty value is left as it is, and the search moves on past it.
        at = from == to ? to : Hide(text, from, to);
    }
}

void HideUserinfo(std::string& text) {
    for (size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at)) {
        const size_t from = at + 3;
        size_t end = text.find_first_of(std::string(kAddressEnd) + "/?#", from);
        end = end == std::string::npos ? text.size() : end;
        const size_t userinfoEnd = text.rfind('@', end);
        if (userinfoEnd != std::string::npos && userinfoEnd >= from && userinfoEnd < end)
            at = userinfoEnd == from ? from : Hide(text, from, userinfoEnd);
        else
            at = from;
    }
}

// "/kind/U/P/rest": U and P hidden when both are there and something follows them.
void HidePathCredentials(std::string& text, std::string_view kind) {
    for (size_t at = text.find(kind); at != std::string::npos; at = text.find(kind, at)) {
        const size_t user = at + kind.size();
        const size_t userEnd = text.find('/', user);
        const size_t stop = text.find_first_of(kAddressEnd, user);
        // The user segment must be non-empty and must close with '/' before the address ends.
        if (userEnd == std::string::npos || userEnd >= stop || userEnd == user) {
            at = user;
            continue;
        }
        const size_t passwordEnd = text.find('/', userEnd + 1);
        if (passwordEnd == std::string::npos || passwordEnd >= stop ||
            passwordEnd + 1 >= std::min(stop, text.size())) {
            at = user;
            continue;
        }
        const std::string password = text.substr(userEnd + 1, passwordEnd - userEnd - 1);
        const size_t afterUser = Hide(text, user, userEnd);
        // Hiding the user moves the password; its length, saved beforehand, finds it one past the
        // slash after the first mark.
        at = Hide(text, afterUser + 1, afterUser + 1 + password.size());
    }
}

}  // namespace

std::string HideAddressCredentials(std::string_view text) {
    std::string out(text);
    HideQueryValues(out, "username=");
    HideQueryValues(out, "password=");
    HideUserinfo(out);
    for (const std::string_view kind : {"/live/", "/movie/", "/series/", "/timeshift/"})
        HidePathCredentials(out, kind);
    return out;
}

std::string RedactSecret(std::string_view secret) {
    return secret.empty() ? "" : "***";
}

}  // namespace norla
