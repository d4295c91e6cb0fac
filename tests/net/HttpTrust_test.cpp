// What the HTTP client trusts: certificates are checked, a request never falls back from https
// to http on a redirect, and its sockets stay out of programs the player starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "player/net/HttpClient.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

using test::FixtureServer;

// An https host on loopback with a self-signed certificate for 127.0.0.1.
class TlsHost {
  public:
    TlsHost() {
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            Key() + "' -out '" + Certificate() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return;
        server_ = std::make_unique<httplib::SSLServer>(Certificate().c_str(), Key().c_str());
        // Binding in the constructor fixes the port before Start, so Url works while routes are
        // still being added.
        port_ = server_->bind_to_any_port("127.0.0.1");
    }
    // Routes are set between construction and Start.
    void Start() {
        // listen_after_bind runs on the thread. The wait returns only once the server is running,
        // so the first request cannot arrive before it listens.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TlsHost() {
        // stop is called only when the listening thread was started, and join then waits for that
        // thread to return.
        if (server_ && thread_.joinable())
            server_->stop();
        if (thread_.joinable())
            thread_.join();
    }
    TlsHost(const TlsHost&) = delete;
    TlsHost& operator=(const TlsHost&) = delete;

    bool Ready() const { return server_ && server_->is_valid() && port_ > 0; }
    httplib::SSLServer& Server() { return *server_; }
    std::string Certificate() const { return (dir_ / "cert.pem").string(); }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    std::string Key() const { return (dir_ / "key.pem").string(); }

    // dir_ is declared first, so it is built before and destroyed after the server that reads its
    // files.
    test::TempDir dir_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
};

class HttpTrustTest : public testing::Test {
  protected:
    void SetUp() override {
        // Failing here ends the test before any route is added to a server that was never made.
        ASSERT_TRUE(tls_.Ready()) << "cannot make the test certificate with openssl";
        tls_.Server().Get("/secure", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secure", "text/plain");
        });
        plain_.Reply("/clear", "in the clear");
        // /to-clear and /sign-in both lead from https to the plain host, with 302 for a GET and
        // 307 for a POST that would resend its body.
        RedirectOnTls("/to-secure", tls_.Url("/secure"), 302);
        RedirectOnTls("/to-clear", plain_.Url("/clear"), 302);
        RedirectOnTls("/sign-in", plain_.Url("/clear"), 307);
        tls_.Start();
    }

    // A request that trusts the test certificate, as a public host's would be trusted.
    HttpRequest Trusting(const std::string& url) const {
        // caFile names the test certificate as the authority the host is checked against.
        HttpRequest request;
        request.url = url;
        request.caFile = tls_.Certificate();
        return request;
    }
    void RedirectOnTls(const std::string& from, const std::string& to, int status) {
        tls_.Server().Post(from, [to, status](const httplib::Request&, httplib::Response& r) {
            r.set_redirect(to, status);
        });
        tls_.Server().Get(from, [to, status](const httplib::Request&, httplib::Response& r) {
            r.set_redirect(to, status);
        });
    }

    TlsHost tls_;
    FixtureServer plain_;
};

TEST_F(HttpTrustTest, CertificatesAreVerified) {
    // Without a caFile the self-signed host fails verification and the fetch gives the empty
    // string.
    EXPECT_EQ(FetchUrl(tls_.Url("/secure")), "") << "a self-signed host must not be trusted";
    EXPECT_EQ(FetchText(Trusting(tls_.Url("/secure"))), "secure");
}

TEST_F(HttpTrustTest, RedirectFromHttpsToHttpIsRefused) {
    // Both plain routes start on http. /to-tls goes to https and stays there, while /via-tls goes
    // to https and is then sent back to http.
    plain_.On("*", "/via-tls", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(tls_.Url("/to-clear"));
    });
    plain_.On("*", "/to-tls", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(tls_.Url("/secure"));
    });

    const struct {
        const char* what;
        std::string url;
        std::string method;
        std::string expected;
        size_t plainRequests;  // what reached the http host
    } cases[] = {
        {"https to https", tls_.Url("/to-secure"), "GET", "secure", 0},
        {"http to https", plain_.Url("/to-tls"), "GET", "secure", 1},
        {"https to http", tls_.Url("/to-clear"), "GET", "", 0},
        {"a sign-in sent on by 307", tls_.Url("/sign-in"), "POST", "", 0},
        {"http to https and back", plain_.Url("/via-tls"), "GET", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plain_.ClearRequests();
        HttpRequest request = Trusting(c.url);
        request.method = c.method;
        // Only the POST carries a body, so the 307 case checks that the form is not sent on over
        // http.
        request.body = c.method == "POST" ? "phone=1&password=secret" : "";
        EXPECT_EQ(FetchText(request), c.expected);
        // A refused hop back to http must add nothing to this count, while a chain that starts on
        // the plain host adds its first request.
        EXPECT_EQ(plain_.RequestCount(), c.plainRequests);
    }
}

// True when FD_CLOEXEC is set, so a program started by exec does not inherit the descriptor; a
// failed fcntl also gives false.
bool CloseOnExec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

// The local port of a TCP socket, 0 for anything else.
int LocalPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // Non-socket descriptors make getsockname fail and IPv6 sockets fail the family test; both
    // give 0 and match no port.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(address.sin_port);
}

// Checked while the request is in flight: the host finds the client's socket by its port.
TEST(HttpClientDescriptorsTest, ConnectionIsCloseOnExec) {
    FixtureServer server;
    std::atomic<int> found{0};  // 1: close-on-exec, -1: inherited by a started program
    server.On("GET", "/fd", [&](const httplib::Request& request, httplib::Response& response) {
        // The handler runs in the client's process, so /proc/self/fd lists the client's socket,
        // whose local port equals the remote port the server sees.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            const int fd = std::stoi(entry.path().filename().string());
            // found is atomic because the server thread writes it while the test thread reads it
            // later.
            if (LocalPort(fd) == request.remote_port)
                found = CloseOnExec(fd) ? 1 : -1;
        }
        response.set_content("ok", "text/plain");
    });
    EXPECT_EQ(FetchUrl(server.Url("/fd")), "ok");
    // found stays 0 when no descriptor matched, which also fails this check.
    EXPECT_EQ(found.load(), 1);
}

}  // namespace
}  // namespace norla
