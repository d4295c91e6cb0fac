// Caps and deadlines of the HTTP client: hosts that send too much, or too slowly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "player/net/GzipDecoder.h"
#include "player/net/HttpClient.h"
#include "tests/support/Compress.h"
#include "tests/support/FixtureServer.h"

namespace norla {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using test::FixtureServer;

// The text cap sits at 8 * kMiB, and the cases test exactly that size and one byte more.
constexpr size_t kMiB = size_t{1} << 20;

// Serves `body`, announced with its length or chunked without one.
void Serve(FixtureServer& server, const std::string& path, const std::string& body,
           bool announced) {
    // The body is held by shared pointer because the handler and its chunk provider run after this
    // function returns.
    auto shared = std::make_shared<const std::string>(body);
    server.On("GET", path,
              [shared, announced](const httplib::Request&, httplib::Response& response) {
                  if (announced) {
                      response.set_content(*shared, "application/octet-stream");
                      return;
                  }
                  response.set_chunked_content_provider(
                      "application/octet-stream", [shared](size_t offset, httplib::DataSink& sink) {
                          if (offset == shared->size()) {
                              sink.done();
                              return true;
                          }
                          const size_t piece = std::min<size_t>(shared->size() - offset, 65536);
                          return sink.write(shared->data() + offset, piece);
                      });
              });
}

// A host that sends one byte every `gap`, never going silent long enough for the stall rule,
// until the client goes away.
void ServeDripping(FixtureServer& server, const std::string& path, milliseconds gap) {
    server.On("GET", path, [gap](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "text/plain", [gap, sent = 0](size_t, httplib::DataSink& sink) mutable {
                if (sent++ > 0)
                    std::this_thread::sleep_for(gap);
                return sent < 120 && sink.write("x", 1);
            });
    });
}

TEST(HttpLimitsTest, BodiesPastTheCapOfTheirUseFail) {
    const std::string atTextCap(8 * kMiB, 'a');
    const std::string pastTextCap(8 * kMiB + 1, 'a');
    const std::string textBomb = test::Compress(std::string(kTextInflateLimit + 1, '\0'));
    ASSERT_LT(textBomb.size(), kMiB);
    const struct {
        const char* what;
        std::string body;
        bool announced;
        HttpUse use;
        size_t expected;  // 0: the request fails
    } cases[] = {
        {"text at its cap", atTextCap, true, HttpUse::kText, atTextCap.size()},
        {"text past its cap, announced", pastTextCap, true, HttpUse::kText, 0},
        {"text past its cap, not announced", pastTextCap, false, HttpUse::kText, 0},
        {"a page takes more", pastTextCap, false, HttpUse::kPage, pastTextCap.size()},
        {"gzip bomb as a text", textBomb, true, HttpUse::kText, 0},
        {"a page inflates further", textBomb, true, HttpUse::kPage, kTextInflateLimit + 1},
    };
    FixtureServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(server, "/big", c.body, c.announced);
        HttpRequest request;
        request.url = server.Url("/big");
        // raw = 1 keeps the body as plain bytes so its size can be compared.
        request.raw = 1;
        request.use = c.use;
        const HttpReply reply = Fetch(request);
        // A refused body gives ok false and an empty body, and FetchBytes gives nothing either.
        EXPECT_EQ(reply.ok, c.expected != 0);
        EXPECT_EQ(reply.body.size(), c.expected);
        EXPECT_EQ(FetchBytes(request).size(), c.expected);
    }
}

// A host dripping one byte a second holds a text request no longer than its deadline.
TEST(HttpLimitsTest, TextRequestEndsAtItsDeadline) {
    FixtureServer server;
    // One byte each second never stalls the connection, so only the text deadline can end the
    // fetch, here between 14.5 and 18 seconds.
    ServeDripping(server, "/drip", milliseconds(1000));
    const auto start = Clock::now();
    EXPECT_EQ(FetchUrl(server.Url("/drip")), "");
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, milliseconds(14500));
    EXPECT_LE(elapsed, milliseconds(18000));
}

// Files have no deadline, as a large one takes long, but must keep a minimum speed.
TEST(HttpLimitsTest, FileBelowTheMinimumSpeedFails) {
    FixtureServer server;
    ServeDripping(server, "/drip", milliseconds(300));
    const HttpLimits file = LimitsFor(HttpUse::kFile);
    // A zero deadline means files have no overall time limit.
    EXPECT_EQ(file.deadline, milliseconds(0));
    EXPECT_GT(file.minSpeed, 0);

    HttpLimits quick = file;
    // A two-second speed window lets the 300 ms drip, about three bytes a second, fail within
    // seconds instead of after the window that LimitsFor gives.
    quick.speedWindow = std::chrono::seconds(2);
    HttpRequest request;
    request.url = server.Url("/drip");
    request.use = HttpUse::kFile;
    request.limits = quick;
    const auto start = Clock::now();
    EXPECT_FALSE(Fetch(request).ok);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, milliseconds(1500));
    EXPECT_LE(elapsed, milliseconds(6000));
}

TEST(HttpLimitsTest, ReplyCarriesTheStatus) {
    FixtureServer server;
    server.Reply("/missing", "not here", "text/plain", 404);
    server.Reply("/here", "here");
    HttpRequest request;
    request.url = server.Url("/missing");
    HttpReply reply = Fetch(request);
    // ok only says a reply arrived, here a 404. Succeeded is false for that 404 and true for the
    // plain reply.
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.body, "not here");
    EXPECT_FALSE(reply.Succeeded());
    request.url = server.Url("/here");
    EXPECT_TRUE(Fetch(request).Succeeded());
}

}  // namespace
}  // namespace norla
