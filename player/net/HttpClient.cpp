/*
 * Performs HTTP and HTTPS requests with libcurl on the calling thread. Fetch picks the limits for
 * the request's use, and Transmit configures a fresh easy handle and runs it, with callbacks that
 * collect or stream the body under a byte cap, abort on a stop request or a stall, and refuse a
 * step back from https to http. Fetch then undoes gzip by its leading bytes and converts UTF-8
 * text to the local encoding unless raw bytes were asked for.
 */
#include "player/net/HttpClient.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "player/core/DiagnosticsLog.h"
#include "player/core/Text.h"
#include "player/net/GzipDecoder.h"

namespace norla {
namespace {

using Clock = std::chrono::steady_clock;
constexpr long kConnectTimeoutMs = 5000;
constexpr auto kStallLimit = std::chrono::milliseconds(5000);
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr auto kTextDeadline = std::chrono::seconds(15);
// Pages and files may take long on a slow line, but not at a trickle.
constexpr long kMinimumSpeed = 1024;  // bytes per second
constexpr auto kSpeedWindow = std::chrono::seconds(30);

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

// One request's state, shared by the curl callbacks through their user pointer; it lives on
// Transmit's stack for the whole curl_easy_perform call.
struct Transfer {
    CURL* handle = nullptr;
    std::size_t maxBody = 0;
    bool reachedHttps = false;
    std::string body;
    const std::function<bool(std::string_view)>* sink = nullptr;
    std::size_t sunk = 0;  // bytes handed to the sink
    Clock::time_point lastActivity = Clock::now();
    // -1 is never a real count, so the first progress call always counts as activity.
    curl_off_t received = -1;
    curl_off_t sent = -1;
    std::stop_token stop;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (transfer->sink != nullptr) {
        // Checked before the sink runs, so the sink receives at most maxBody bytes;
        // CURL_WRITEFUNC_ERROR makes curl end the transfer with an error.
        if (length > transfer->maxBody - transfer->sunk ||
            !(*transfer->sink)(std::string_view(data, length))) {
            return CURL_WRITEFUNC_ERROR;
        }
        transfer->sunk += length;
        return length;
    }
    if (length > transfer->maxBody - transfer->body.size())
        return CURL_WRITEFUNC_ERROR;  // past the cap: the transfer fails
    transfer->body.append(data, length);
    return length;
}

// Gives up when neither a byte came in nor went out for the stall limit. A download that keeps
// moving is never cut, however long it takes.
int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* transfer = static_cast<Transfer*>(user);
    // curl asks at least once a second, so an abandoned request does not hold its worker.
    if (transfer->stop.stop_requested())
        return 1;
    auto now = Clock::now();
    // Any change in either count resets the stall clock; only five seconds without change return
    // nonzero, which aborts the transfer.
    if (received != transfer->received || sent != transfer->sent) {
        transfer->received = received;
        transfer->sent = sent;
        transfer->lastActivity = now;
        return 0;
    }
    return now - transfer->lastActivity > kStallLimit ? 1 : 0;
}

bool IsHttps(const char* url) {
    return url != nullptr && strncasecmp(url, "https://", 8) == 0;
}

// Runs before every request of the transfer, redirects included. The connection is up (it had
// its own limit), so the stall clock starts now. Once the transfer has been on https, a request
// in the clear would expose what was meant to be private (a sign-in, a cookie): refused before
// anything is sent.
int OnConnected(void* user, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->lastActivity = Clock::now();
    char* url = nullptr;
    // Example: an https address redirected to an http one: the first call sets reachedHttps, and
    // the second is aborted before its request is sent.
    curl_easy_getinfo(transfer->handle, CURLINFO_EFFECTIVE_URL, &url);
    if (IsHttps(url)) {
        transfer->reachedHttps = true;
    } else if (transfer->reachedHttps) {
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// Sockets are not handed to programs the player starts.
curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* address) {
    // Adds SOCK_CLOEXEC to the socket type curl asked for, so the descriptor closes in any program
    // started by exec.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// A line break inside a value would start a header of its own.
std::string HeaderLine(std::string_view name, std::string_view value) {
    // Example: a value "a\r\nX: b" becomes just "a".
    return std::string(name) + ": " + std::string(value.substr(0, value.find_first_of("\r\n")));
}

bool Append(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr)
        return false;
    // curl_slist_append can return the same head pointer; releasing first keeps reset from freeing
    // the list it was just given. On failure the old list stays whole and its owner frees it.
    list.release();
    list.reset(grown);
    return true;
}

HeaderList BuildHeaders(const HttpRequest& request, bool suppressContentType) {
    std::vector<std::string> lines;
    lines.push_back(
        HeaderLine("User-Agent", request.userAgent.empty() ? "Norla/1.0" : request.userAgent));
    if (!request.referer.empty())
        lines.push_back(HeaderLine("Referer", request.referer));
    if (!request.cookie.empty())
        lines.push_back(HeaderLine("Cookie", request.cookie));
    if (request.method == "POST") {
        lines.push_back("Content-Type: application/x-www-form-urlencoded; charset=UTF-8");
    }
    lines.push_back("Accept-Encoding: gzip, deflate");
    lines.push_back("Connection: close");
    // Empty values remove the headers curl would add by itself.
    lines.push_back("Accept:");
    lines.push_back("Expect:");
    // Set when a non-POST method sends a body: POSTFIELDS would otherwise make curl add a form
    // Content-Type.
    if (suppressContentType)
        lines.push_back("Content-Type:");

    HeaderList list;
    for (const std::string& line : lines) {
        if (!Append(list, line))
            return nullptr;
    }
    return list;
}

HttpReply Transmit(const HttpRequest& request, const HttpLimits& limits) {
    static std::once_flag initialised;
    // Global setup runs once per process, before the first handle, even when several workers fetch
    // at once.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    EasyHandle easy(curl_easy_init());
    if (!easy)
        return {};
    CURL* handle = easy.get();

    const std::string& method = request.method;
    bool isPost = method == "POST";
    bool sendsBody = isPost || !request.body.empty();
    HeaderList headers = BuildHeaders(request, sendsBody && !isPost);
    if (!headers)
        return {};

    Transfer transfer;
    transfer.handle = handle;
    transfer.maxBody = limits.maxBody;
    transfer.stop = request.stop;
    if (request.sink)
        transfer.sink = &request.sink;
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Keeps curl from using signals for its timeouts, which matters with requests on several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // The body is wanted exactly as sent; gzip is undone below.
    curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.caFile.c_str());
    // Lets curl refuse a body whose announced size already passes the cap; OnBody still enforces
    // it for bodies without one.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBody));
    // A zero deadline sets no overall timeout; pages and files rely on the speed floor and the
    // stall check instead.
    if (limits.deadline.count() > 0)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadline.count()));
    if (limits.minSpeed > 0) {
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.minSpeed);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(limits.speedWindow.count()));
    }

    // A body with another method is sent as POST fields under that method's name; an empty method
    // becomes GET with a body.
    if (sendsBody) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
        if (!isPost) {
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST,
                             method.empty() ? "GET" : method.c_str());
        }
    } else if (method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (!method.empty() && method != "GET") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    HttpReply reply;
    const CURLcode result = curl_easy_perform(handle);
    // Read even when the transfer failed, so a failed reply still carries the status curl
    // received, 0 when none came.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    if (result != CURLE_OK)
        return reply;
    // The body is kept only on success; a failed or aborted transfer returns none.
    reply.ok = true;
    reply.body = std::move(transfer.body);
    return reply;
}

}  // namespace

HttpLimits LimitsFor(HttpUse use) {
    switch (use) {
        case HttpUse::kText:
            // Text: 8 MiB received, up to kTextInflateLimit unpacked, a 15 s overall deadline and
            // no speed floor. Pages and files have no deadline but need 1024 B/s over 30 s, with
            // caps of 32 MiB and 256 MiB.
            return {8 * kMiB, kTextInflateLimit, kTextDeadline, 0, {}};
        case HttpUse::kPage:
            return {32 * kMiB, 32 * kMiB, {}, kMinimumSpeed, kSpeedWindow};
        case HttpUse::kFile:
            break;
    }
    // kFile and any value outside the enum get the file limits.
    return {256 * kMiB, 256 * kMiB, {}, kMinimumSpeed, kSpeedWindow};
}

HttpReply Fetch(const HttpRequest& request) {
    // logAs, when set, is logged in place of the address.
    LogEvent("http", (request.method.empty() ? "GET" : request.method) + " " +
                         (request.logAs.empty() ? request.url : request.logAs));
    const HttpLimits limits = request.limits.value_or(LimitsFor(request.use));
    HttpReply reply = Transmit(request, limits);
    // A streamed body went to the sink as it came, so it is neither unpacked nor converted here.
    if (!reply.ok || request.sink)
        return reply;
    // Gzip is recognised by the member's first three bytes, not by a header, since curl passes the
    // body as sent. A member unpacking past maxDecoded fails the reply but keeps its status.
    if (reply.body.compare(0, 3, "\x1F\x8B\x08", 3) == 0) {
        std::optional<std::string> decoded = GzipDecoder(limits.maxDecoded).Decode(reply.body);
        if (!decoded)
            return {false, reply.status, {}};
        reply.body = std::move(*decoded);
    }
    // raw == 0 asks for conversion; plain ASCII needs none, and IsUtf8Text returns false for it.
    if (request.raw == 0 && IsUtf8Text(reply.body))
        reply.body = Utf8ToLocal(reply.body);
    return reply;
}

std::string FetchBytes(const HttpRequest& request) {
    HttpReply reply = Fetch(request);
    return reply.ok ? std::move(reply.body) : std::string();
}

std::string FetchText(const HttpRequest& request) {
    std::string bytes = FetchBytes(request);
    // Everything from the first NUL on is dropped, so the text never holds a NUL.
    size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return bytes;
}

std::string FetchUrl(std::string_view url) {
    HttpRequest request;
    request.url = std::string(url);
    return FetchText(request);
}

bool IsUtf8Text(std::string_view bytes) {
    auto continuation = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
    };
    size_t singles = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        // Eight ASCII bytes at a time: lists and playlists are mostly addresses.
        uint64_t word;
        if (i + sizeof word <= bytes.size()) {
            std::memcpy(&word, bytes.data() + i, sizeof word);
            // All eight high bits clear means eight ASCII bytes at once; otherwise the bytes are
            // checked one sequence at a time from i.
            if ((word & 0x8080808080808080u) == 0) {
                singles += sizeof word;
                i += sizeof word;
                continue;
            }
        }
        auto lead = static_cast<unsigned char>(bytes[i]);
        size_t left = bytes.size() - i - 1;
        if (lead < 0x80) {
            ++singles;
            i += 1;
        } else if (left >= 1 && (lead & 0xE0) == 0xC0 && continuation(i + 1)) {
            i += 2;
        } else if (left >= 2 && (lead & 0xF0) == 0xE0 && continuation(i + 1) &&
                   continuation(i + 2)) {
            i += 3;
        } else if (left >= 3 && lead >= 0xF0 && lead <= 0xF4 && continuation(i + 1) &&
                   continuation(i + 2) && continuation(i + 3)) {
            i += 4;  // emoji, rare CJK
        } else {
            // Any other byte, such as a stray continuation byte, a lead above F4 or a sequence cut
            // off by the end, makes the whole text not UTF-8.
            return false;
        }
    }
    // True only for valid text with at least one multi-byte sequence: pure ASCII and empty input
    // give false. Example: C3 A9 is one two-byte sequence, singles 0 against size 2, so true.
    return singles != bytes.size();
}

std::string Utf8ToLocal(std::string_view bytes) {
    return Gbk(bytes);
}

}  // namespace norla
