/*
 * Runs the demo service in process and checks it over HTTP against the player's own readers. One
 * suite shares a single service, its signing key pair and a client across all its tests; it skips
 * media making and sets itself up and tears down in a fixed order. The media and archive tests
 * each start their own service on a fresh data directory, with ffmpeg-made media, and stop it
 * before they return. Answers are checked both by status codes and by passing bodies through the
 * player's playlist, guide, catch-up, signature and music code, so both sides must keep to the
 * same rules.
 */
#include "tools/demo-service/DemoService.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "common/CodeSignature.h"
#include "player/catchup/CatchupAddress.h"
#include "player/channels/Playlist.h"
#include "player/core/Text.h"
#include "player/guide/GuideReader.h"
#include "player/net/GzipDecoder.h"
#include "player/net/HttpClient.h"
#include "player/sources/MusicSearch.h"
#include "tests/support/TempDir.h"
#include "tools/demo-service/Archive.h"
#include "tools/demo-service/Catalogue.h"
#include "tools/demo-service/Guide.h"
#include "tools/demo-service/Playlists.h"

namespace norla::demo {
namespace {

using test::ReadFile;

// The service with its update host published, on a free port, for the whole suite.
class DemoServiceTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The temporary directory is made first and reset last in TearDownTestSuite, so the
        // service never outlives its data.
        data_ = std::make_unique<test::TempDir>();
        // value() on the result throws if key generation fails, so the suite never runs with an
        // empty key.
        keys_ = GenerateSigningKeyPair().value();
        ServiceOptions options;
        options.dataDir = data_->Path();
        options.binDir = NORLA_BIN_DIR;
        options.privateKeyHex = keys_.privateKeyHex;
        // No media are made here, which keeps the shared suite quick; only DemoMediaTest and
        // DemoArchiveTest pay for ffmpeg.
        options.makeMedia = false;
        service_ = std::make_unique<DemoService>(options);
        ASSERT_TRUE(service_->Prepare());
        // Port 0 lets the service pick a free port; a result above zero is taken as the bound
        // port.
        ASSERT_GT(service_->Bind(0), 0);
        // Listen blocks, so it gets its own thread; Base() is only read after Bind, because it
        // holds the chosen port.
        thread_ = std::thread([] { service_->Listen(); });
        client_ = std::make_unique<httplib::Client>(service_->Base());
    }
    static void TearDownTestSuite() {
        // Reverse order of setup: the client goes first, Stop ends Listen so the join returns, and
        // only then is the service destroyed.
        client_.reset();
        if (service_)
            service_->Stop();
        if (thread_.joinable())
            thread_.join();
        service_.reset();
        data_.reset();
    }

    // The sign of the reference parse module, so that module and service agree on the rule.
    static std::string ModuleSign(const std::string& text) {
        using GetSign = const char* (*)(const char*);
        // The unique_ptr calls dlclose on every return path.
        std::unique_ptr<void, int (*)(void*)> module(
            dlopen(NORLA_BIN_DIR "/norla-parse-module.so", RTLD_NOW | RTLD_LOCAL), &dlclose);
        // A missing module or symbol gives an empty sign, and the login tests then fail on the
        // answer's code rather than here.
        if (!module)
            return {};
        auto getSign = reinterpret_cast<GetSign>(dlsym(module.get(), "getSign"));
        // The result of getSign is copied into a std::string before module is destroyed and the
        // library unloaded.
        return getSign == nullptr ? std::string() : std::string(getSign(text.c_str()));
    }

    // A login body as the player builds it.
    static std::string LoginBody(const std::string& phone, const std::string& password,
                                 bool signRight = true) {
        // The password goes over the wire only as its MD5 hex; the sign is taken over this exact
        // body, so any change in field order or spelling changes the sign.
        const std::string body =
            "channel=norlapc&mac=02:00:00:00:00:01&passwd=" + Md5Hex(password) + "&phone=" + phone +
            "&phone_code=86&uuid=0123456789ABCDEF0123456789ABCDEF";
        // A wrong sign is still well formed, an MD5 of another text, so only the sign check can
        // reject it.
        const std::string sign = signRight ? ModuleSign(body) : Md5Hex(body + "other");
        return body + "&sign=" + sign;
    }

    static nlohmann::json Login(const std::string& body) {
        // The body is sent as a form, as the player sends it.
        auto reply = client_->Post("/api/v2/login", body, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        // A missing reply is already recorded as a failure and gives a null JSON; parse does not
        // throw on a body that is not JSON.
        return reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
    }

    static inline std::unique_ptr<test::TempDir> data_;
    static inline SigningKeyPair keys_;
    static inline std::unique_ptr<DemoService> service_;
    static inline std::thread thread_;
    static inline std::unique_ptr<httplib::Client> client_;
};

// Each login fault has its own code and message, which the player can show to the user.
TEST_F(DemoServiceTest, SignInAnswersEachCaseWithItsOwnCodeAndMessage) {
    struct Case {
        std::string phone, password;
        bool signRight;
        int code;
        std::string msg;
    };
    const Case cases[] = {
        {"13800000000", "wrong12", true, 104, "密码错误"},
        {"13100000000", "demo123", true, 103, "该手机号尚未注册"},
        {"13900000000", "demo123", true, 105, "此帐号绑定登录已超过最大限制设备数！"},
        {"13800000000", "demo123", false, 102, "签名校验失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone + " " + c.password);
        const auto reply = Login(LoginBody(c.phone, c.password, c.signRight));
        EXPECT_EQ(reply.value("code", 0), c.code);
        EXPECT_EQ(reply.value("msg", ""), c.msg);
    }
    // A body with only a phone number is rejected before any password or sign check, with its own
    // code.
    EXPECT_EQ(Login("phone=13800000000").value("code", 0), 101);
}

TEST_F(DemoServiceTest, SignedInSessionOpensServiceChannelsAndListPage) {
    const auto reply = Login(LoginBody("13800000000", "demo123"));
    ASSERT_EQ(reply.value("code", 0), 200);
    EXPECT_EQ(reply.value("msg", ""), "登录成功");
    const auto& data = reply["data"];
    EXPECT_EQ(data.value("phone_num", ""), "13800000000");
    EXPECT_EQ(data.value("vip_level", 0), 3);
    EXPECT_GT(data.value("vip_expire_time", int64_t{0}), std::time(nullptr));
    EXPECT_GT(data.value("tstime", int64_t{0}), std::time(nullptr));
    const std::string token = data.value("loginSign", "");
    // The loginSign doubles as the session cookie; a second login hands out a new one.
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(Login(LoginBody("13800000000", "demo123"))["data"].value("loginSign", ""), token);

    // Another cookie comes before sessionid, so the service must find it among several.
    const httplib::Headers session = {{"Cookie", "other=1; sessionid=" + token}};
    const httplib::Headers stale = {{"Cookie", "sessionid=0123456789abcdef0123456789abcdef"}};
    EXPECT_EQ(client_->Get("/live/news.m3u8", session)->status, 200);
    // A well-formed token that was never issued is refused just like no cookie at all.
    EXPECT_EQ(client_->Get("/live/news.m3u8", stale)->status, 401);
    EXPECT_EQ(client_->Get("/live/news.m3u8")->status, 401);
    EXPECT_EQ(client_->Get("/live/public.m3u8")->status, 200);
    // An unknown channel gives 404 even with a valid session, not 401.
    EXPECT_EQ(client_->Get("/live/nothing.m3u8", session)->status, 404);

    const std::string signedIn = client_->Get("/list.html", session)->body;
    // The signed-in page shows the phone number masked and offers the user-info link instead of
    // the login link.
    EXPECT_NE(signedIn.find("138****0000"), std::string::npos);
    EXPECT_NE(signedIn.find("#user://userinfo"), std::string::npos);
    const std::string signedOut = client_->Get("/list.html")->body;
    EXPECT_NE(signedOut.find("#user://login"), std::string::npos);
    // Each link form the player's channel page handles must be on the page.
    for (const char* link : {"open('", "VideoName('", "#vod:", "#user://mytv"})
        EXPECT_NE(signedOut.find(link), std::string::npos) << link;
}

TEST_F(DemoServiceTest, LivePlaylistSlidesWithTimeAndNeverEnds) {
    // The expectations fit a clip of 3 segments of 2 seconds each and a window of 5 entries: at
    // 100 s the sequence is 100 / 2 = 50, and 50 / 3 = 16 complete loops gives the discontinuity
    // sequence.
    const LiveWindow window{3, 2, 5};
    const std::string at100 = LivePlaylist(window, 100, "seg/a/");
    const std::string at102 = LivePlaylist(window, 102, "seg/a/");
    // Two seconds later the window moves by one segment: 102 / 2 = 51, and 51 / 3 = 17.
    EXPECT_NE(at100.find("#EXT-X-MEDIA-SEQUENCE:50\n"), std::string::npos);
    EXPECT_NE(at102.find("#EXT-X-MEDIA-SEQUENCE:51\n"), std::string::npos);
    // Sequence 50 is segment 2 of 3; the clip wraps before sequence 51 and 54.
    EXPECT_EQ(at100.find("#EXTINF:2.000,\nseg/a/seg002.ts\n#EXT-X-DISCONTINUITY\n"
                         "#EXTINF:2.000,\nseg/a/seg000.ts\n"),
              at100.find("#EXTINF"));
    // The discontinuity sequence rises by one each time the clip wraps, so a player that reloads
    // keeps the breaks in step.
    EXPECT_NE(at100.find("#EXT-X-DISCONTINUITY-SEQUENCE:16\n"), std::string::npos);
    EXPECT_NE(at102.find("#EXT-X-DISCONTINUITY-SEQUENCE:17\n"), std::string::npos);
    for (const std::string& playlist : {at100, at102}) {
        // A live list never ends, and its window always keeps the same number of entries.
        EXPECT_EQ(playlist.find("ENDLIST"), std::string::npos);
        size_t entries = 0;
        for (size_t at = 0; (at = playlist.find("#EXTINF", at)) != std::string::npos; ++at)
            ++entries;
        EXPECT_EQ(entries, 5u);
    }
}

// The player's reader takes the demo's channel list; its guarded entry plays only with the user
// agent and referer of its option lines.
TEST_F(DemoServiceTest, ChannelPlaylistReadsAsAListWhoseGuardedEntryNeedsItsOptions) {
    const auto served = client_->Get(std::string(kPlaylistPath));
    ASSERT_TRUE(served);
    ASSERT_EQ(served->status, 200);
    const PlaylistRead read = ReadPlaylist(served->body);
    ASSERT_EQ(read.kind, PlaylistKind::Channels);
    // At least the ungrouped entries and two named groups.
    EXPECT_GE(read.list.groups.size(), 3u);  // no group, and two named ones
    std::string guarded;
    int failover = 0;
    for (const PlaylistEntry& entry : read.list.entries) {
        if (entry.name == Gbk("失效后换源"))
            ++failover;
        if (entry.name == Gbk("需要请求头"))
            guarded = entry.address;
    }
    // Two entries share this name: the dead first source and its backup.
    EXPECT_EQ(failover, 2);
    // Options travel after a "|" as percent-encoded header fields.
    EXPECT_EQ(guarded, service_->Base() +
                           "/live/agent.m3u8|User-Agent=NorlaDemo/1.0%20(playlist;%20X11)"
                           "&Referer=" +
                           service_->Base() + "/lists/");

    // The dead source really is dead, so the player has to fail over.
    EXPECT_EQ(client_->Get("/live/dead.m3u8")->status, 404);
    EXPECT_EQ(client_->Get("/live/agent.m3u8")->status, 403);
    const httplib::Headers wrongReferer = {{"User-Agent", std::string(kPlaylistAgent)},
                                           {"Referer", service_->Base() + "/"}};
    // The right agent alone is not enough; the referer must be the lists path from the option
    // line.
    EXPECT_EQ(client_->Get("/live/agent.m3u8", wrongReferer)->status, 403);
    const httplib::Headers named = {{"User-Agent", std::string(kPlaylistAgent)},
                                    {"Referer", PlaylistReferer(service_->Base())}};
    EXPECT_EQ(client_->Get("/live/agent.m3u8", named)->status, 200);
}

// The playlist names the demo's guide, and the player's reader finds a programme for each of its
// channels from three days back (the archive) to a day ahead, whatever the time of the run.
TEST_F(DemoServiceTest, PlaylistNamesAGuideThatShowsWhatIsOnNow) {
    // The guide address comes from the playlist header, so the player finds the guide without
    // being told.
    const PlaylistRead read = ReadPlaylist(client_->Get(std::string(kPlaylistPath))->body);
    ASSERT_EQ(read.list.guides,
              std::vector<std::string>{service_->Base() + std::string(kGuidePath)});
    const auto served = client_->Get(std::string(kGuidePath));
    ASSERT_EQ(served->status, 200);
    // One channel is matched by display name only, the others by id.
    const std::vector<GuideChannel> channels = {{"public", "", ""},
                                                {"backup", "", ""},
                                                {"", "", "需要请求头"},
                                                {"flussonic", "", ""},
                                                {"xc", "", ""}};
    const auto now = static_cast<int64_t>(std::time(nullptr));
    // Just inside three days back, now, and 23 hours ahead: the edges of the archive and of the
    // forward guide.
    for (const int64_t at : {now - 3 * 24 * 3600 + 1800, now, now + 23 * 3600}) {
        const GuideRead guide = ReadGuide(served->body, channels, at);
        // An incomplete read here means the guide does not cover that instant for some channel.
        ASSERT_TRUE(guide.complete) << guide.fault;
        for (size_t i = 0; i < channels.size(); ++i) {
            ASSERT_NE(guide.guide.ListOf(i), nullptr) << i;
            EXPECT_NE(ProgrammesAt(*guide.guide.ListOf(i), at).now, nullptr) << i;
        }
    }
}

TEST_F(DemoServiceTest, UpdateHostServesTheModuleItDescribesAndSignedEngines) {
    // The config tells the player where the module is and which MD5 it must have.
    const auto config = nlohmann::json::parse(client_->Get("/urlparse/config.json")->body);
    const std::string url = config.value("url", "");
    ASSERT_TRUE(url.starts_with(service_->Base() + "/")) << url;
    // A query string is added and must not change what is served.
    const auto module = client_->Get(url.substr(service_->Base().size()) + "?md5=x");
    ASSERT_EQ(module->status, 200);
    EXPECT_EQ(config.value("md5", ""), Md5Hex(module->body));
    EXPECT_GT(module->body.size(), 4092u);
    // The served body does not start with the gzip magic bytes; it is the signed envelope, and
    // only its payload is compressed.
    EXPECT_FALSE(module->body.starts_with("\x1f\x8b\x08"));
    // Signed as served, so the player checks it before inflating it.
    const auto packed =
        VerifySignedFileAs(module->body, keys_.publicKeyHex, SignedKind::Module, "mediaplayer.ax");
    // Checking the signature before UnpackModule means an unverified file is never inflated.
    ASSERT_TRUE(packed);
    EXPECT_EQ(UnpackModule(packed->payload),
              ReadFile(std::filesystem::path(NORLA_BIN_DIR) / "norla-parse-module.so"));

    for (const char* engine : {"tvbus", "forceshell"}) {
        const auto file = client_->Get(std::string("/codecs/") + engine);
        ASSERT_EQ(file->status, 200) << engine;
        const auto payload =
            VerifySignedFileAs(file->body, keys_.publicKeyHex, SignedKind::Engine, engine);
        ASSERT_TRUE(payload) << engine;
        EXPECT_EQ(payload->payload, ReadFile(std::filesystem::path(NORLA_BIN_DIR) / engine));
        // A key pair other than the service's must not verify the file.
        EXPECT_FALSE(VerifySignedFile(file->body, GenerateSigningKeyPair()->publicKeyHex));
    }
    // An engine the service does not offer gives 404.
    EXPECT_EQ(client_->Get("/codecs/vsfilter.dll")->status, 404);
}

TEST_F(DemoServiceTest, FindMusicFindsSongsWithTheirSources) {
    // The three addresses all point at the demo; the two salts must match the service's, or no
    // source address comes back.
    MusicSettings settings{service_->Base(), service_->Base(), service_->Base(), "audsalt",
                           "videosaltkey"};
    const std::string base = service_->Base();
    const auto sunrise = FindMusic("mp3://Norla Band - Sunrise", settings, &FetchUrl);
    ASSERT_TRUE(sunrise);
    EXPECT_EQ(sunrise->title, "Norla Band - Sunrise");
    // Audio and video sources are joined with "#", each followed by a "$" label in GBK.
    EXPECT_EQ(sunrise->sources, base + "/music/5d41402abc4b2a76b9719d911017c592.mp3" +
                                    Gbk("$MP3音频") + "#" + base +
                                    "/music/7d793037a0760186574b0282f2f435e7.mp4" + Gbk("$MV视频"));

    // "$$" in the query separates artist and title; the title comes back as "artist - title".
    const auto chinese = FindMusic(Gbk("mp3://诺拉乐队$$晨光"), settings, &FetchUrl);
    ASSERT_TRUE(chinese);
    EXPECT_EQ(chinese->title, Gbk("诺拉乐队 - 晨光"));
    EXPECT_EQ(chinese->sources,
              base + "/music/9e107d9d372bb6826bd81d3542a419d6.mp3" + Gbk("$MP3音频"));

    // A channel page link hands spaces over still encoded.
    EXPECT_EQ(FindMusic("mp3://Norla%20Band%20-%20Sunrise", settings, &FetchUrl)->title,
              "Norla Band - Sunrise");
    // An unknown song gives no result at all.
    EXPECT_FALSE(FindMusic("mp3://Nobody - Nothing", settings, &FetchUrl));
    settings.audioSalt = "wrong";
    settings.videoSalt = "wrong";
    // With wrong salts the song is still found, but it lists no sources.
    EXPECT_EQ(FindMusic("mp3://Norla Band - Sunrise", settings, &FetchUrl)->sources, "");
}

TEST_F(DemoServiceTest, LyricsRequestFindsTheSongByItsTitle) {
    const auto lyrics = client_->Get(
        "/new/app/i/krc.php?type=0&cmd=200&keyword=Norla%20Band%20-%20Moonlight&timelength=30000");
    // A known title returns timed lyric lines.
    EXPECT_NE(lyrics->body.find("[00:00.50]Moonlight"), std::string::npos);
    const auto none =
        client_->Get("/new/app/i/krc.php?type=0&cmd=200&keyword=unknown&timelength=1000");
    // An unknown keyword returns a body with no timed line at all.
    EXPECT_EQ(none->body.find("[0"), std::string::npos);
}

// Media are made once with ffmpeg: the playlist names segments that exist, and a second run
// reuses what the first made.
TEST(DemoMediaTest, LivePlaylistNamesSegmentsThatAreServed) {
    test::TempDir data;
    ServiceOptions options;
    options.dataDir = data.Path();
    // Small media keep the ffmpeg runs short.
    options.media = MediaOptions{2, 1, 96, 64, 1, 1};
    {
        // The first service is destroyed at the end of this scope, before the second one prepares
        // the same directory.
        DemoService service(options);
        ASSERT_TRUE(service.Prepare());
    }
    const auto segment = data.Path() / "media/live/public/seg001.ts";
    const auto made = std::filesystem::last_write_time(segment);
    DemoService service(options);
    ASSERT_TRUE(service.Prepare());
    // An unchanged write time shows the second Prepare reused the segment instead of making it
    // again.
    EXPECT_EQ(std::filesystem::last_write_time(segment), made);
    ASSERT_GT(service.Bind(0), 0);
    std::thread thread([&] { service.Listen(); });
    httplib::Client client(service.Base());
    const auto playlist = client.Get("/live/public.m3u8");
    ASSERT_TRUE(playlist);
    // Every line that is neither empty nor a tag names a segment relative to /live/, and each must
    // be served and non-empty.
    for (const std::string& line : SplitText(playlist->body, "\n")) {
        if (line.empty() || line.starts_with("#"))
            continue;
        const auto file = client.Get("/live/" + line);
        EXPECT_EQ(file ? file->status : 0, 200) << line;
        EXPECT_GT(file ? file->body.size() : 0, 0u) << line;
    }
    // Music and film files come from the same media run.
    EXPECT_EQ(client.Get("/music/5d41402abc4b2a76b9719d911017c592.mp3")->status, 200);
    EXPECT_EQ(client.Get("/vod/film.mp4")->status, 200);
    service.Stop();
    thread.join();
}

}  // namespace
}  // namespace norla::demo

namespace norla::demo {
namespace {

// The playlist names catch-up in each form, and the archive answers each form's address for a
// programme of the last three days with a clip of that half hour, made once and kept.
TEST(DemoArchiveTest, EveryCatchupFormOfThePlaylistPlaysItsHalfHour) {
    test::TempDir data;
    ServiceOptions options;
    options.dataDir = data.Path();
    // The same small media as the test above.
    options.media = MediaOptions{2, 1, 96, 64, 1, 1};
    DemoService service(options);
    ASSERT_TRUE(service.Prepare());
    ASSERT_GT(service.Bind(0), 0);
    std::thread thread([&] { service.Listen(); });
    httplib::Client client(service.Base());
    const PlaylistRead read = ReadPlaylist(client.Get(std::string(kPlaylistPath))->body);
    ASSERT_EQ(read.kind, PlaylistKind::Channels);

    const auto now = static_cast<int64_t>(std::time(nullptr));
    // now is rounded down to a multiple of kArchiveSlot and then taken two days back; for example
    // with a slot of 1800, now 5000 gives 3600 before the shift.
    const int64_t slot = now / kArchiveSlot * kArchiveSlot - 2 * 24 * 3600;
    const CatchupProgramme yesterday{slot, slot + kArchiveSlot, {}};
    struct Form {
        CatchupMode mode;
        const char* clip;  // the archive's name for the channel
    };
    // Listed in the order the playlist gives its catch-up entries, since form moves on one per
    // such entry.
    const Form forms[] = {{CatchupMode::Default, "public"},
                          {CatchupMode::Shift, "backup"},
                          {CatchupMode::Flussonic, "sports"},
                          {CatchupMode::Xc, "news"},
                          {CatchupMode::Append, "agent"}};
    size_t form = 0;
    for (const PlaylistEntry& entry : read.list.entries) {
        // Entries without catch-up are skipped and do not use up a form.
        if (entry.catchup == nullptr)
            continue;
        ASSERT_LT(form, std::size(forms));
        EXPECT_EQ(entry.catchup->mode, forms[form].mode) << form;
        EXPECT_EQ(entry.catchup->days, 3);
        const CatchupAddress archive =
            BuildCatchupAddress(*entry.catchup, entry.address, yesterday, now, SystemTimeZone());
        ASSERT_EQ(archive.play, CatchupPlay::Archive) << entry.address;
        // The entry's options go along as headers, as the player sends them.
        const std::vector<std::string> parts = SplitText(archive.address, "|");
        httplib::Headers headers;
        // Only entries that carry options after "|" need the agent and referer.
        if (parts.size() > 1) {
            headers = {{"User-Agent", std::string(kPlaylistAgent)},
                       {"Referer", PlaylistReferer(service.Base())}};
        }
        // The address is absolute; cutting off Base() leaves the path the client needs.
        const auto answer = client.Get(parts[0].substr(service.Base().size()), headers);
        ASSERT_TRUE(answer);
        // The archive answers with a redirect to a clip named after the channel and the slot
        // start.
        EXPECT_EQ(answer->status, 302) << archive.address;
        const std::string clip =
            std::string(kArchiveClipPath) + forms[form].clip + "-" + std::to_string(slot) + ".ts";
        EXPECT_EQ(answer->get_header_value("Location"), service.Base() + clip) << archive.address;
        const auto served = client.Get(clip);
        EXPECT_EQ(served ? served->status : 0, 200) << clip;
        EXPECT_GT(served ? served->body.size() : 0, 0u) << clip;
        ++form;
    }
    // Every form must have shown up exactly once.
    EXPECT_EQ(form, std::size(forms));

    // Later in the same half hour: the same clip, not made again; past the archive: nothing.
    const auto clipFile =
        data.Path() / "media/archive" / ("public-" + std::to_string(slot) + ".ts");
    const auto made = std::filesystem::last_write_time(clipFile);
    const std::string path = std::string(kArchivePath) + "public?start=";
    // A start ten minutes into the slot still falls in the same half hour, so it gets the same
    // clip.
    EXPECT_EQ(client.Get(path + std::to_string(slot + 600) + "&duration=1800")->status, 302);
    // The clip is not made again.
    EXPECT_EQ(std::filesystem::last_write_time(clipFile), made);
    // Four days back is past the archive, and an hour ahead is not recorded yet; both give 404.
    EXPECT_EQ(client.Get(path + std::to_string(now - 4 * 24 * 3600))->status, 404);
    EXPECT_EQ(client.Get(path + std::to_string(now + 3600))->status, 404);
    // A time that cannot be read gives 404, not a clip.
    EXPECT_EQ(client.Get("/timeshift/playlist/demo123/30/2026-13-45:99/news.m3u8")->status, 404);
    service.Stop();
    thread.join();
}

// The picture names the half hour in the time the player's guide shows it in.
TEST(DemoArchiveTest, TheLabelAndTheXcStartAreLocalTime) {
    // Any whole slot start works; the test only needs its local-time form.
    const int64_t slot = 1797422400;
    const auto at = static_cast<std::time_t>(slot);
    std::tm local{};
    // localtime_r uses the run's time zone, the same one the service uses.
    localtime_r(&at, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d:%H-%M", &local);
    // The Xc form of the start, read back in local time, gives the same slot.
    EXPECT_EQ(LocalArchiveStart(text), slot);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    // The label on the picture is the channel name and the local start time.
    EXPECT_EQ(ArchiveLabel("news", slot), std::string("news ") + text);
    // A date with no time, or a time with trailing text, is rejected with -1.
    EXPECT_EQ(LocalArchiveStart("2026-12-17"), -1);
    EXPECT_EQ(LocalArchiveStart("2026-12-17:20-00x"), -1);
}

}  // namespace
}  // namespace norla::demo
