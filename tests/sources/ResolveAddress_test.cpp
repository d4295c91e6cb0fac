#include "player/sources/ResolveAddress.h"

#include <gtest/gtest.h>

namespace norla {
namespace {

// Shared log of stop calls from both engine ports, so the StopEngines test can check their order;
// it is global, so that test clears it before each check.
std::vector<std::string> calls;

class FakeTvBus : public TvBusPort {
  public:
    bool IsInited() override { return inited; }
    // Counts preparations and then reports the engine as ready, so a test can see that a second
    // TvBus address does not prepare again.
    void PrepareTvBus(std::stop_token) override {
        ++prepares;
        inited = true;
    }
    std::string StartChannel(std::string_view address, std::stop_token stop) override {
        started.emplace_back(address);
        // stop_possible is true only for a token tied to a stop_source, so this shows that the
        // request's token, not a default one, reached the engine.
        stoppable = stop.stop_possible();
        return "http://127.0.0.1:8902/tvbus";
    }
    void StopChannel() override { calls.push_back("tvbus stop"); }
    bool inited = false;
    int prepares = 0;
    bool stoppable = false;
    std::vector<std::string> started;
};

class FakeForceTv : public ForceTvPort {
  public:
    std::string OpenForceTvChannel(std::string_view address, std::stop_token) override {
        opened.emplace_back(address);
        return "http://127.0.0.1:9906/forcetv.ts";
    }
    bool IsRunning() override { return running; }
    void StopForceTvChannels() override { calls.push_back("forcetv stop"); }
    bool running = false;
    std::vector<std::string> opened;
};

class FakeService : public PlayAddressService {
  public:
    bool IsInitialised() override { return initialised; }
    // Logs each request as "address|session", so tests check both what was sent and with which
    // session id, then returns the scripted reply.
    std::string NewParseUrl(std::string_view address, std::string_view sessionId) override {
        asked.emplace_back(std::string(address) + "|" + std::string(sessionId));
        return reply;
    }
    bool initialised = true;
    std::string reply;
    std::vector<std::string> asked;
};

class ResolveAddressTest : public testing::Test {
  protected:
    // The record starts with empty host, user agent, referer and cookie and the title "Title", so
    // tests can see which fields ResolveAddress overwrote.
    PlayRecord Resolve(const std::string& address) {
        PlayRecord record{address, "", "", "", "", "Title"};
        ResolveAddress(address, record, ports);
        return record;
    }

    FakeTvBus tvBus;
    FakeForceTv forceTv;
    FakeService service;
    // Gives the stop token passed in ports; it is never stopped during these tests.
    std::stop_source abandon;
    // Addresses of the service's own page unless a test says otherwise.
    ResolvePorts ports{tvBus,
                       forceTv,
                       service,
                       "http://live.test",
                       "sess",
                       abandon.get_token(),
                       AddressOrigin::Service};
};

TEST_F(ResolveAddressTest, P2pGoesToForceTvOnlyInLowerCase) {
    EXPECT_EQ(Resolve("p2p://abc").address, "http://127.0.0.1:9906/forcetv.ts");
    EXPECT_EQ(forceTv.opened, std::vector<std::string>{"p2p://abc"});

    // The upper-case scheme is not taken as p2p, so the address falls to the service, and a reply
    // that is not JSON leaves it as typed.
    service.reply = "not json";
    EXPECT_EQ(Resolve("P2P://abc").address, "P2P://abc");
    EXPECT_EQ(forceTv.opened.size(), 1u);
    EXPECT_EQ(service.asked, std::vector<std::string>{"P2P://abc|sess"});
}

TEST_F(ResolveAddressTest, VjmsBecomesTheWebPlayerWithAmpersandsEncoded) {
    // Only each '&' becomes %26; the '?' and "://" of the source stay as they are, and the page
    // host from ports comes first.
    EXPECT_EQ(Resolve("vjms://live/ch?id=5&q=hd&x=1").address,
              "http://live.test/ZAZAVadoru.swf?src=vjms://live/ch?id=5%26q=hd%26x=1");
    EXPECT_TRUE(service.asked.empty());
}

TEST_F(ResolveAddressTest, TvBusAndSopStartTheEngineOnFirstUse) {
    EXPECT_EQ(Resolve("sop://a").address, "http://127.0.0.1:8902/tvbus");
    EXPECT_EQ(Resolve("tvbus://b").address, "http://127.0.0.1:8902/tvbus");
    // Two addresses but one preparation: after the first, IsInited reports true.
    EXPECT_EQ(tvBus.prepares, 1);
    EXPECT_TRUE(tvBus.stoppable);  // the request's token reaches the engine's waits
    EXPECT_EQ(tvBus.started, (std::vector<std::string>{"sop://a", "tvbus://b"}));
    EXPECT_TRUE(service.asked.empty());
}

TEST_F(ResolveAddressTest, ServiceReplyFillsTheRecord) {
    // Each reply field lands in its own record field, and the title is left alone.
    service.reply =
        R"({"url":"http://cdn.test/a.m3u8?k=1","host":"Host=h","uagent":"UA/1","referer":"http://r/","cookie":"c=1"})";
    const PlayRecord record = Resolve("http://h/channel");
    EXPECT_EQ(record.address, "http://cdn.test/a.m3u8?k=1");
    EXPECT_EQ(record.host, "Host=h");
    EXPECT_EQ(record.uagent, "UA/1");
    EXPECT_EQ(record.referer, "http://r/");
    EXPECT_EQ(record.cookie, "c=1");
    EXPECT_EQ(record.title, "Title");
    EXPECT_EQ(service.asked, std::vector<std::string>{"http://h/channel|sess"});
}

TEST_F(ResolveAddressTest, ServiceReplyWithUrlOnlyClearsTheOtherFields) {
    // Spaces around the JSON are accepted, fields missing from the reply are cleared rather than
    // kept, and url is used as given even when it is not an address.
    service.reply = R"(  {"url":"401"} )";
    PlayRecord record{"http://h/c", "old", "old", "old", "old", "Title"};
    ResolveAddress("http://h/c", record, ports);
    EXPECT_EQ(record.address, "401");
    EXPECT_EQ(record.host, "");
    EXPECT_EQ(record.uagent, "");
    EXPECT_EQ(record.referer, "");
    EXPECT_EQ(record.cookie, "");
}

TEST_F(ResolveAddressTest, RepliesWithoutTheMarkerOrNotJsonChangeNothing) {
    // None of these replies is a JSON object that starts with "url": directly: empty text, a bare
    // link, a space before the colon, no url key, an unclosed object, a prefix before the brace,
    // an array and a JSON string.
    for (const std::string reply :
         {"", "http://other/stream", R"({"url" : "http://x/y"})", R"({"code":404})",
          R"({"url":"http://x/y")", R"(xx{"url":"http://x/y"})", R"([{"url":"http://x/y"}])",
          R"("{\"url\":\"http://x/y\"}")"}) {
        service.reply = reply;
        EXPECT_EQ(Resolve("http://h/c").address, "http://h/c") << reply;
    }
}

TEST_F(ResolveAddressTest, EmptyUrlEmptiesTheAddress) {
    service.reply = R"({"url":""})";
    EXPECT_EQ(Resolve("http://h/c").address, "");
}

TEST_F(ResolveAddressTest, AFileTheServiceNamesReadsAsNoAddress) {
    for (const std::string url : {"file:///etc/passwd", "/home/u/.ssh/id_rsa", "FILE:///x"}) {
        service.reply = R"({"url":")" + url + R"("})";
        EXPECT_EQ(Resolve("http://h/c").address, "") << url;
    }
}

TEST_F(ResolveAddressTest, WithoutTheParseModuleTheAddressStays) {
    // With the service uninitialised nothing is asked, and the address stays even though a reply
    // is scripted.
    service.initialised = false;
    service.reply = R"({"url":"http://x/y"})";
    EXPECT_EQ(Resolve("rtmp://h/live").address, "rtmp://h/live");
    EXPECT_TRUE(service.asked.empty());
}

// A play request skips its worker when nothing needs resolving: exactly when resolving would
// leave the address as it is.
TEST_F(ResolveAddressTest, NeedsResolvingExactlyWhenResolvingChangesTheAddress) {
    service.initialised = false;
    for (const std::string address :
         {"http://127.0.0.1/live.m3u8", "rtmp://127.0.0.1/a", "P2P://abc", "p2p://abc",
          "vjms://live/1", "tvbus://b", "sop://a", "/home/user/film.mp4", ""}) {
        EXPECT_EQ(NeedsResolving(address, false), Resolve(address).address != address) << address;
    }
    // Passed true, NeedsResolving treats a plain http address of Service origin as needing the
    // service.
    EXPECT_TRUE(NeedsResolving("http://127.0.0.1/live.m3u8", true, AddressOrigin::Service));
}

// The user's own list addresses (IPTV credentials in them) and files never reach the service;
// addresses in the service's own form do, wherever they are listed.
TEST_F(ResolveAddressTest, OnlyTheServicesAddressesGoToTheServiceWithTheSession) {
    const struct {
        const char* address;
        AddressOrigin origin;
        bool asked;
    } cases[] = {
        {"http://iptv.example/get.php?username=u&password=p", AddressOrigin::User, false},
        {"rtmp://127.0.0.1/live/a", AddressOrigin::User, false},
        {"/home/user/film.mp4", AddressOrigin::User, false},
        {"file:///home/user/film.mp4", AddressOrigin::User, false},
        {"film.mp4", AddressOrigin::User, false},
        {"norla://news", AddressOrigin::User, true},
        {"norla://news", AddressOrigin::Service, true},
        {"http://h/channel", AddressOrigin::Service, true},
    };
    // The reply carries a cookie, so a non-empty record cookie shows that the reply was applied.
    service.reply = R"({"url":"http://cdn.test/a.m3u8","cookie":"c=1"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Cleared per case so that each case counts only its own request; the origin is the only
        // port setting that changes.
        service.asked.clear();
        ports.origin = c.origin;
        const PlayRecord record = Resolve(c.address);
        EXPECT_EQ(service.asked.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(record.cookie.empty(), !c.asked);
        EXPECT_EQ(NeedsResolving(c.address, true, c.origin), c.asked);
    }
}

TEST_F(ResolveAddressTest, StopEnginesAsksForceTvOnlyWhileItRuns) {
    calls.clear();
    // While ForceTv is not running only TvBus is stopped; once it runs, TvBus is stopped first and
    // ForceTv after it.
    StopEngines(tvBus, forceTv);
    EXPECT_EQ(calls, std::vector<std::string>{"tvbus stop"});
    forceTv.running = true;
    calls.clear();
    StopEngines(tvBus, forceTv);
    EXPECT_EQ(calls, (std::vector<std::string>{"tvbus stop", "forcetv stop"}));
}

}  // namespace
}  // namespace norla
