/*
 * Tests the HTTP client's fetch functions against a local FixtureServer that records each request.
 * The cases cover header order on the wire, gzip decoding and UTF-8 to GBK conversion of bodies,
 * and how FetchText, FetchBytes and FetchUrl treat zero bytes, error statuses, redirects and
 * failures. Others cover the time limits on silent or slow hosts, fetches from several threads at
 * once, and what the log records. The last two tests call IsUtf8Text and Utf8ToLocal directly, and
 * table-driven tests name each row with SCOPED_TRACE.
 */
#include "player/net/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "player/core/Text.h"
#include "tests/support/Compress.h"
#include "tests/support/FixtureServer.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

using test::FixtureServer;
using Headers = std::vector<std::pair<std::string, std::string>>;

using test::Compress;

struct HeaderCase {
    const char* name;
    HttpRequest request;
    std::string wireMethod;
    // Host is checked apart as the first header, so this list starts after it.
    Headers expected;  // after Host
    std::string body;
};

TEST(HttpClientTest, SendsFixedHeadersInOrder) {
    FixtureServer server;
    server.Reply("/h", "ok");
    const std::string form = "Content-Type";
    // The fields after url are method, body, user agent, referer and cookie, as the expected
    // headers show. An empty method goes out as GET, and the form Content-Type appears only for
    // the exact upper-case POST. Content-Length follows any body: "a=1&b=2" is 7 bytes and "a=1"
    // is 3.
    const std::vector<HeaderCase> cases = {
        {"defaults",
         {server.Url("/h"), "", "", "", "", "", 0},
         "GET",
         {{"User-Agent", "Norla/1.0"},
          {"Accept-Encoding", "gzip, deflate"},
          {"Connection", "close"}},
         ""},
        {"agent, referer and cookie",
         {server.Url("/h"), "GET", "", "Agent/2", "http://ref/", "sessionid=abc", 0},
         "GET",
         {{"User-Agent", "Agent/2"},
          {"Referer", "http://ref/"},
          {"Cookie", "sessionid=abc"},
          {"Accept-Encoding", "gzip, deflate"},
          {"Connection", "close"}},
         ""},
        {"POST announces a form",
         {server.Url("/h"), "POST", "a=1&b=2", "", "", "", 0},
         "POST",
         {{"User-Agent", "Norla/1.0"},
          {form, "application/x-www-form-urlencoded; charset=UTF-8"},
          {"Accept-Encoding", "gzip, deflate"},
          {"Connection", "close"},
          {"Content-Length", "7"}},
         "a=1&b=2"},
        {"lower-case post announces nothing",
         {server.Url("/h"), "post", "a=1", "", "", "", 0},
         "post",
         {{"User-Agent", "Norla/1.0"},
          {"Accept-Encoding", "gzip, deflate"},
          {"Connection", "close"},
          {"Content-Length", "3"}},
         "a=1"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared each round, so a count of 1 shows one request per fetch with no
        // retry.
        server.ClearRequests();
        EXPECT_EQ(FetchBytes(c.request), "ok");
        ASSERT_EQ(server.RequestCount(), 1u);
        test::RecordedRequest got = server.LastRequest();
        EXPECT_EQ(got.method, c.wireMethod);
        ASSERT_FALSE(got.headers.empty());
        EXPECT_EQ(got.headers.front().first, "Host");
        // Comparing the whole vector checks both the order and that no extra header is sent.
        EXPECT_EQ(Headers(got.headers.begin() + 1, got.headers.end()), c.expected);
        EXPECT_EQ(got.body, c.body);
    }
}

struct BodyCase {
    const char* name;
    std::string served;
    int raw;
    std::string expected;
    std::string contentEncoding = "";
};

TEST(HttpClientTest, DecodesAndConvertsBodies) {
    const std::string chinese = "\xE4\xB8\xAD";                      // U+4E2D in UTF-8
    const std::string chineseGbk = "\xD6\xD0";                       // the same in GBK
    const std::string emoji = "a\xF0\x9F\x98\x80" + chinese;         // a four-byte character
    // Window bits 15 give a zlib stream and 15 + 16 a gzip member, following the zlib convention.
    const std::string deflated = Compress("hello hello hello", 15);  // zlib stream, not gzip
    std::string notGzip = Compress("hello", 15 + 16);
    // Byte 2 of a gzip member is its compression method, and with 09 there the client passes the
    // bytes through unchanged.
    notGzip[2] = '\x09';
    // raw = 1 skips the UTF-8 to GBK conversion, but gzip decoding still comes first, so "gzip
    // then UTF-8" ends in GBK. A body holding a four-byte character is left whole even with raw 0,
    // its three-byte character included. A deflate Content-Encoding is not decoded.
    const std::vector<BodyCase> cases = {
        {"empty", "", 0, ""},
        {"ascii stays", "abc", 0, "abc"},
        {"gzip member", Compress("hello", 15 + 16), 0, "hello"},
        {"gzip then UTF-8", Compress("x" + chinese, 15 + 16), 0, "x" + chineseGbk},
        {"method byte 09 is not gzip", notGzip, 1, notGzip},
        {"deflate stays encoded", deflated, 1, deflated, "deflate"},
        {"UTF-8 becomes GBK", "ab" + chinese, 0, "ab" + chineseGbk},
        {"four-byte character stays", emoji, 0, emoji},
        {"raw keeps UTF-8", chinese, 1, chinese},
    };
    FixtureServer server;
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is registered anew each round and captures c by reference. The fetch
        // completes inside the same iteration, so c is still alive when the handler reads it.
        server.On("GET", "/b", [&c](const httplib::Request&, httplib::Response& response) {
            response.set_content(c.served, "application/octet-stream");
            if (!c.contentEncoding.empty()) {
                response.set_header("Content-Encoding", c.contentEncoding);
            }
        });
        HttpRequest request;
        request.url = server.Url("/b");
        request.raw = c.raw;
        EXPECT_EQ(FetchBytes(request), c.expected);
    }
}

TEST(HttpClientTest, TextStopsAtZeroByteAndErrorStatusKeepsBody) {
    FixtureServer server;
    // The length argument keeps the zero byte, which a plain literal would end at.
    server.Reply("/zero", std::string("ab\0cd", 5));
    server.Reply("/missing", "not here", "text/plain", 404);
    server.On("GET", "/from", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(server.Url("/to"));
    });
    server.Reply("/to", "arrived");

    HttpRequest zero;
    zero.url = server.Url("/zero");
    // FetchBytes keeps all five bytes while FetchText stops at the zero. FetchUrl returns the body
    // of a 404 and follows the redirect from /from to /to.
    EXPECT_EQ(FetchBytes(zero), std::string("ab\0cd", 5));
    EXPECT_EQ(FetchText(zero), "ab");
    EXPECT_EQ(FetchUrl(server.Url("/missing")), "not here");
    EXPECT_EQ(FetchUrl(server.Url("/from")), "arrived");
}

TEST(HttpClientTest, FailuresGiveEmpty) {
    // The server is destroyed at the closing brace, so the fetch below meets a port nothing
    // listens on.
    int closedPort = 0;
    {
        FixtureServer gone;
        closedPort = gone.Port();
    }
    EXPECT_EQ(FetchUrl("http://127.0.0.1:" + std::to_string(closedPort) + "/"), "");
    // Only http and https: a local file is never read through here.
    EXPECT_EQ(FetchUrl("file:///etc/hostname"), "");
    // A malformed URL also gives the empty string rather than an error.
    EXPECT_EQ(FetchUrl("not a url"), "");
}

TEST(HttpClientTest, GivesUpOnServerThatNeverAnswers) {
    test::SilentListener silent;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FetchUrl(silent.Url("/")), "");
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The fetch must give up no sooner than 4.5 s and no later than 7.5 s after it starts.
    EXPECT_GE(elapsed, std::chrono::milliseconds(4500));
    EXPECT_LE(elapsed, std::chrono::milliseconds(7500));
}

TEST(HttpClientTest, SlowButMovingBodyIsNotCut) {
    FixtureServer server;
    constexpr int kChunks = 7;
    // There is a one-second sleep before every call after the first: chunks 2 to 7 and the final
    // done make seven sleeps. The body therefore takes about seven seconds in all, yet no gap
    // passes one second.
    server.On("GET", "/slow", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "text/plain", [sent = 0](size_t, httplib::DataSink& sink) mutable {
                if (sent > 0)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                if (sent == kChunks) {
                    sink.done();
                    return true;
                }
                ++sent;
                return sink.write("chunk;", 6);
            });
    });
    std::string expected;
    for (int i = 0; i < kChunks; ++i)
        expected += "chunk;";
    EXPECT_EQ(FetchUrl(server.Url("/slow")), expected);
}

TEST(HttpClientTest, ThreadsFetchAtOnce) {
    FixtureServer server;
    // The path captures the number and each answer echoes it, so a reply stored in the wrong slot
    // would show.
    server.On("GET", "/n/(\\d+)", [](const httplib::Request& request, httplib::Response& response) {
        // The 100 ms sleep keeps the eight requests overlapping on the server.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        response.set_content("answer " + request.matches[1].str(), "text/plain");
    });
    constexpr int kThreads = 8;
    std::vector<std::string> answers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(
            [&, i] { answers[i] = FetchUrl(server.Url("/n/" + std::to_string(i))); });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(answers[i], "answer " + std::to_string(i));
}

TEST(HttpClientTest, LogsMethodAndAddressOnly) {
    FixtureServer server;
    server.Reply("/login", "{}");
    test::TempDir dir;
    const std::string log = (dir / "log.txt").string();
    ::setenv("NORLA_LOG", log.c_str(), 1);
    HttpRequest request;
    request.url = server.Url("/login");
    request.method = "POST";
    request.body = "password=secret1";
    request.cookie = "sessionid=secret2";
    FetchText(request);
    ::unsetenv("NORLA_LOG");
    // The single log line holds the method and URL and nothing of the body or the cookie.
    EXPECT_EQ(test::ReadFile(log), "http: POST " + server.Url("/login") + "\n");
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool utf8;
};

TEST(HttpClientTest, RecognisesUtf8Text) {
    // The rows fix the checker's rules. Empty or pure ASCII input is not UTF-8 text, and a C0 lead
    // byte is accepted while F5 is refused. A cut sequence or a stray continuation byte makes the
    // whole string fail.
    const std::vector<Utf8Case> cases = {
        {"empty", "", false},
        {"plain ASCII", "abc", false},
        {"two- and three-byte", "a\xC3\xA9\xE4\xB8\xAD", true},
        {"overlong lead C0 accepted", "\xC0\x80", true},
        {"four-byte sequence (emoji)", "\xE4\xB8\xAD\xF0\x9F\x98\x80", true},
        {"four-byte sequence alone (rare CJK)", "\xF0\xA0\x80\x80", true},
        {"cut four-byte sequence",
         "\xF0\x9F\x98"
         "a",
         false},
        {"lead past the last code point", "\xF5\x80\x80\x80", false},
        {"stray continuation", "a\x80", false},
        {"cut three-byte sequence", "\xE4\xB8\xAD\xE4\xB8", false},
        {"GBK text", "\xD6\xD0\xCE\xC4", false},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(IsUtf8Text(c.bytes), c.utf8) << c.name;
    }
}

TEST(HttpClientTest, Utf8ToLocalMarksUnmappableCharacters) {
    EXPECT_EQ(Utf8ToLocal("\xE4\xB8\xAD\xE6\x96\x87"), Gbk("中文"));
    // A character with no GBK form becomes a single ?, and the letters a and z on either side are
    // kept.
    EXPECT_EQ(Utf8ToLocal("a\xE0\xB8\x81z"), "a?z");  // Thai letter: no GBK form
    EXPECT_EQ(Utf8ToLocal("a\xC0\x80z"), "a?z");      // overlong form is not a character
}

}  // namespace
}  // namespace norla
