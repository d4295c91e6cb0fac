/*
 * Runs an httplib server on a loopback port in a background thread, records each request and then
 * routes it to handlers that tests may register while it runs. RecordingServer replaces httplib's
 * per-connection loop so that each connection is read through a ConnectionStream. That stream
 * keeps the raw request head and upper-cases the method it passes on. While process_request runs,
 * a thread-local pointer to that stream lets Dispatch parse the head into a RecordedRequest with
 * headers in wire order. Dispatch then picks the newest matching route under the mutex that also
 * guards the recorded list, and runs the handler after releasing it.
 */
#include "tests/support/FixtureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace norla::test {
namespace {

// Upper-cases byte by byte; the cast to unsigned char keeps bytes above 127 from reaching toupper
// as negative values.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Case-insensitive comparison used for header names, so "content-type" equals "Content-Type".
bool SameName(std::string_view a, std::string_view b) {
    return Upper(a) == Upper(b);
}

// Strips only spaces and tabs from both ends; an empty or all-blank input gives an empty string.
std::string TrimSpaces(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

// True only when poll reports the event within the time-out; a time-out and a poll error both give
// false.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

// Reads the IPv4 address of either end of the socket; on failure ip and port are left as they
// were.
void AddressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                  : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0)
        return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(address.sin_port);
}

// The socket of one connection as httplib reads it. It keeps the raw head of the current request
// (httplib's own header map loses the order), and upper-cases the method it hands on so that a
// request sent as "post" is still parsed and recorded.
class ConnectionStream final : public httplib::Stream {
  public:
    ConnectionStream(int fd, int readTimeoutMs, int writeTimeoutMs)
        : fd_(fd), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

    // Bytes already buffered count as readable without touching the socket.
    bool is_readable() const override {
        return offset_ < buffer_.size() || WaitFor(fd_, POLLIN, readTimeoutMs_);
    }
    bool is_writable() const override { return WaitFor(fd_, POLLOUT, writeTimeoutMs_); }

    // Refills a 4096-byte buffer with one recv only once every earlier byte is handed out, then
    // copies at most `size` bytes. On the way, bytes are appended to the head until a blank line
    // has been seen, and the method is upper-cased up to its first space or line break. The head
    // gets the bytes before upper-casing, so "post /x" reaches httplib as "POST /x" while the head
    // keeps "post".
    ssize_t read(char* ptr, size_t size) override {
        if (offset_ == buffer_.size()) {
            // A read time-out is reported as -1, like a failed read.
            if (!WaitFor(fd_, POLLIN, readTimeoutMs_))
                return -1;
            buffer_.resize(4096);
            ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
            // On peer close (0) or error (-1) the buffer is left empty, so the next call goes to
            // the socket again rather than handing out stale bytes.
            buffer_.resize(n > 0 ? static_cast<size_t>(n) : 0);
            offset_ = 0;
            if (n <= 0)
                return n;
        }
        size_t n = std::min(size, buffer_.size() - offset_);
        const char* from = buffer_.data() + offset_;
        if (capturing_) {
            head_.append(from, n);
            // The head may also take the first body bytes read in the same chunk; ParseHead stops
            // at the blank line.
            if (head_.find("\r\n\r\n") != std::string::npos)
                capturing_ = false;
        }
        for (size_t i = 0; i < n; ++i) {
            char c = from[i];
            if (inMethod_) {
                if (c == ' ' || c == '\r' || c == '\n') {
                    inMethod_ = false;
                } else {
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
            }
            ptr[i] = c;
        }
        offset_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable())
            return -1;
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE.
        return ::send(fd_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        AddressOf(fd_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        AddressOf(fd_, false, ip, port);
    }
    socket_t socket() const override { return fd_; }

    // Waits for the next request; false when the server stops or the connection idles out.
    bool WaitForRequest(const std::atomic<socket_t>& listener, int idleMs) {
        // Polls in 100 ms steps so that stop(), which sets the listening socket to INVALID_SOCKET,
        // is noticed within about that long; bytes already buffered, such as a pipelined request,
        // count as a waiting request at once.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(idleMs);
        while (offset_ == buffer_.size()) {
            if (listener == INVALID_SOCKET)
                return false;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (WaitFor(fd_, POLLIN, 100))
                return true;
        }
        return true;
    }

    // Must run before each request is read, so the head and the method upper-casing start afresh.
    void BeginRequest() {
        head_.clear();
        capturing_ = true;
        inMethod_ = true;
    }
    const std::string& Head() const { return head_; }

  private:
    int fd_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    std::string buffer_;
    size_t offset_ = 0;
    std::string head_;
    bool capturing_ = false;
    bool inMethod_ = false;
};

// Set around each process_request call; Dispatch runs inside that call on the same thread, so it
// finds the stream of its own connection.
thread_local const ConnectionStream* currentStream = nullptr;

// Method and headers of a raw request head, in wire order.
void ParseHead(std::string_view head, RecordedRequest& record) {
    // The request line's first word is the method; each later line up to the first empty one is
    // split at its first colon, and lines without a colon are skipped. For example "Host:  a "
    // becomes ("Host", "a").
    size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    record.method = std::string(requestLine.substr(0, requestLine.find(' ')));
    while (lineEnd != std::string_view::npos) {
        size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::string_view line = head.substr(start, lineEnd - start);
        if (line.empty())
            break;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        record.headers.emplace_back(std::string(line.substr(0, colon)),
                                    TrimSpaces(line.substr(colon + 1)));
    }
}

}  // namespace

class FixtureServer::RecordingServer final : public httplib::Server {
  public:
    // httplib listens with a backlog of 5; a burst of parallel clients would see dropped
    // connection attempts and a one-second retry.
    void WidenBacklog() { ::listen(svr_sock_, 128); }

  private:
    // Serves up to keep_alive_max_count_ requests on one connection; `left == 1` tells
    // process_request that this is the last one, so the connection is closed after it.
    bool process_and_close_socket(socket_t sock) override {
        ConnectionStream stream(sock, static_cast<int>(read_timeout_sec_ * 1000),
                                static_cast<int>(write_timeout_sec_ * 1000));
        bool ok = true;
        for (size_t left = keep_alive_max_count_; left > 0; --left) {
            if (!stream.WaitForRequest(svr_sock_, static_cast<int>(keep_alive_timeout_sec_ * 1000)))
                break;
            stream.BeginRequest();
            // Reset to null right after the call, so the pointer never outlives the stream.
            currentStream = &stream;
            bool closed = false;
            // Without Accept-Encoding httplib sends bodies exactly as the handler set them; the
            // recorded head still has it.
            ok = process_request(stream, left == 1, closed, [](httplib::Request& request) {
                request.headers.erase("Accept-Encoding");
            });
            currentStream = nullptr;
            if (!ok || closed)
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }
};

// One registered handler; its path regex is compiled once, in On.
struct FixtureServer::Route {
    std::string method;  // upper case; empty for any
    std::regex path;
    Handler handler;
};

std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name))
            return value;
    }
    return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return SameName(header.first, name); });
}

// Names exactly as sent, in wire order and with duplicates, so tests can check header order.
std::vector<std::string> RecordedRequest::HeaderNames() const {
    std::vector<std::string> names;
    for (const auto& header : headers)
        names.push_back(header.first);
    return names;
}

FixtureServer::FixtureServer() : server_(std::make_unique<RecordingServer>()) {
    // Every method goes to Dispatch through a catch-all pattern, so routing is done by this
    // class's own table, which tests may change while the server runs. httplib also serves HEAD
    // through Get handlers, and Dispatch lets a HEAD request use a GET route.
    auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    };
    server_->Get(".*", dispatch);
    server_->Post(".*", dispatch);
    server_->Put(".*", dispatch);
    server_->Patch(".*", dispatch);
    server_->Delete(".*", dispatch);
    server_->Options(".*", dispatch);
    // The OS picks the port; a non-positive result means nothing could be bound, and the process
    // aborts.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        std::abort();
    server_->WidenBacklog();
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing before the accept loop runs, so wait for it.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer() {
    // stop() ends the accept loop and makes idle connection loops see the closed listener; only
    // then can the thread be joined.
    server_->stop();
    thread_.join();
}

std::string FixtureServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// "*" becomes the empty method, which matches any. std::regex throws std::regex_error on an
// invalid pattern before anything is added.
void FixtureServer::On(std::string method, std::string pathPattern, Handler handler) {
    if (method == "*")
        method.clear();
    // Needed because Dispatch reads routes_ from server threads.
    std::lock_guard lock(mutex_);
    routes_.push_back(Route{Upper(method), std::regex(pathPattern), std::move(handler)});
}

void FixtureServer::Reply(std::string path, std::string body, std::string contentType, int status) {
    // Escapes every regex special character so the path matches literally: "/a.m3u8" becomes
    // "/a\.m3u8", which no longer matches "/aXm3u8".
    On("", std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"),
       [body = std::move(body), contentType = std::move(contentType), status](
           const httplib::Request&, httplib::Response& response) {
           response.status = status;
           response.set_content(body, contentType);
       });
}

void FixtureServer::Dispatch(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest record;
    // When no stream is set on this thread, the record falls back to httplib's parsed method and
    // header map, whose order is not the wire order.
    if (currentStream != nullptr) {
        ParseHead(currentStream->Head(), record);
    } else {
        record.method = request.method;
        for (const auto& header : request.headers)
            record.headers.push_back(header);
    }
    record.target = request.target;
    record.path = request.path;
    // The query is cut from the raw target, so it stays undecoded: "/p?a=%20" gives "a=%20".
    size_t question = request.target.find('?');
    if (question != std::string::npos)
        record.query = request.target.substr(question + 1);
    record.body = request.body;

    Handler handler;
    std::regex pattern;
    {
        std::lock_guard lock(mutex_);
        // Recorded before routing, so unrouted requests that get 404 still appear in Requests().
        requests_.push_back(record);
        // Searched newest first, so a route added later overrides an earlier one. request.method
        // is already upper-cased by the stream, so it compares directly with the upper-cased route
        // method.
        for (auto route = routes_.rbegin(); route != routes_.rend(); ++route) {
            bool methodMatches = route->method.empty() || route->method == request.method ||
                                 (route->method == "GET" && request.method == "HEAD");
            if (methodMatches && std::regex_match(request.path, route->path)) {
                handler = route->handler;
                pattern = route->path;
                break;
            }
        }
    }
    // Handler and pattern are copies, so the handler runs without the lock and may itself call
    // Requests() or On() without deadlocking on the non-recursive mutex.
    if (handler) {
        // The handler sees the groups of its own pattern in `matches`.
        httplib::Request routed = request;
        // Matching against routed's own path keeps the sub-matches pointing into a string that
        // lives as long as `routed`.
        std::regex_match(routed.path, routed.matches, pattern);
        handler(routed, response);
    } else {
        response.status = 404;
    }
}

std::vector<RecordedRequest> FixtureServer::Requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can read it while new requests are recorded.
    return requests_;
}

RecordedRequest FixtureServer::LastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? RecordedRequest{} : requests_.back();
}

size_t FixtureServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void FixtureServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

SilentListener::SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed port lets the kernel pick a free one, which getsockname then reads back; any
    // failing step aborts.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::abort();
    }
    port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    ::close(fd_);
}

std::string SilentListener::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace norla::test
