#pragma once
// An in-process HTTP server on 127.0.0.1 (port chosen by the OS) for tests. It records every
// request before answering it, with the headers in the order they arrived on the wire, and routes
// requests to handlers that a test may register at any time. Bodies go out exactly as a handler
// sets them (the server never compresses); handlers see every request header except
// Accept-Encoding, which the recorded request keeps. A method sent in lower case ("post") reaches
// handlers upper-cased; the record keeps it as sent.
#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace norla::test {

struct RecordedRequest {
    std::string method;  // as sent, case included
    std::string target;  // raw request target: path and query
    std::string path;    // decoded path
    std::string query;   // raw text after '?', empty when none
    std::vector<std::pair<std::string, std::string>> headers;  // wire order
    std::string body;                                          // de-chunked

    // First header of that name (case-insensitive), or empty.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    std::vector<std::string> HeaderNames() const;
};

class FixtureServer {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    FixtureServer();
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(std::string_view path = "/") const;

    // Routes requests whose method matches (case-insensitive; "" or "*" for any) and whose
    // decoded path matches the regular expression `pathPattern` as a whole (its groups are in
    // the request's `matches`). A later handler wins
    // over an earlier one for the same request. Unrouted requests get 404 with an empty body.
    void On(std::string method, std::string pathPattern, Handler handler);
    // Answers every method on `path` with a fixed body.
    void Reply(std::string path, std::string body, std::string contentType = "text/plain",
               int status = 200);

    std::vector<RecordedRequest> Requests() const;
    RecordedRequest LastRequest() const;  // empty record when none arrived
    size_t RequestCount() const;
    void ClearRequests();

    class RecordingServer;  // httplib::Server that keeps the raw request head

  private:
    struct Route;
    void Dispatch(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<RecordingServer> server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Route> routes_;
    std::vector<RecordedRequest> requests_;
};

// A socket that listens on 127.0.0.1 and never accepts: connections complete in the kernel's
// backlog, requests are sent, and no answer ever comes. For time-out tests.
class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int Port() const { return port_; }
    std::string Url(std::string_view path = "/") const;

  private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace norla::test
