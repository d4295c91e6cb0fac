/*
 * Runs the demo's loopback HTTP server. The constructor registers the routes and mount points.
 * Prepare then builds the media and records how many segments each clip has on disk, and Bind
 * followed by Listen serves requests until Stop. A live request is checked for its channel, its
 * session cookie and any required headers before a sliding HLS playlist is built from those
 * segment counts. The start query, the utc parameter, relative shifts, the timeshift path and the
 * Xtream panel's callback all end in ServeArchive, which either redirects to a clip under the
 * archive mount or answers 404.
 */
#include "tools/demo-service/DemoService.h"

#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>

#include "tools/demo-service/Catalogue.h"
#include "tools/demo-service/Guide.h"
#include "tools/demo-service/Pages.h"
#include "tools/demo-service/Playlists.h"

namespace norla::demo {
namespace fs = std::filesystem;

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";

// Probes seg000.ts, seg001.ts and so on from zero and stops at the first missing name, so a gap
// hides every later segment. Below 1000 the number is zero-padded to three digits: count 7 probes
// seg007.ts and count 42 probes seg042.ts. An error from exists, such as a missing folder, counts
// as absent and gives 0.
int CountSegments(const fs::path& folder) {
    int count = 0;
    std::error_code error;
    while (fs::exists(folder / ("seg" +
                                std::string(count < 10    ? "00"
                                            : count < 100 ? "0"
                                                          : "") +
                                std::to_string(count) + ".ts"),
                      error))
        ++count;
    return count;
}

}  // namespace

// Members are initialised in declaration order, so options_ is already filled when accounts_ and
// archive_ read it. The routes are registered here, before any port is bound.
DemoService::DemoService(ServiceOptions options)
    : options_(std::move(options)),
      accounts_(options_.signSalt, options_.dataDir / "sessions.txt"),
      xtream_(PanelOptions()),
      archive_(options_.dataDir / "media" / "archive", options_.media) {
    AddRoutes();
}

// The callback captures this, so any archive request the panel makes is answered by this service's
// ServeArchive and archive_.
XtreamPanelOptions DemoService::PanelOptions() {
    XtreamPanelOptions panel;
    panel.archive = [this](std::string_view clip, int64_t start, httplib::Response& response) {
        ServeArchive(clip, start, response);
    };
    return panel;
}

// Media must exist before the segments are counted. Every step runs even after an earlier one
// fails; a failure only clears the result. Publishing happens only when a key is given, and it
// counts as success only with the module present and exactly two codecs.
bool DemoService::Prepare() {
    std::error_code error;
    fs::create_directories(options_.dataDir, error);
    bool ok = true;
    if (options_.makeMedia)
        ok = MakeMedia(options_.dataDir / "media", options_.media);
    for (const Clip& clip : Clips()) {
        const int count = CountSegments(options_.dataDir / "media" / "live" / clip.name);
        // For example, a folder holding seg000.ts to seg014.ts gives 15. A missing or empty folder
        // gives the configured count, so the playlist still lists segment names.
        clipSegments_[clip.name] = count > 0 ? count : options_.media.segmentCount;
    }
    if (!options_.privateKeyHex.empty()) {
        published_ = Publish(options_.binDir, options_.privateKeyHex, options_.dataDir / "publish");
        ok = ok && published_.module && published_.codecs == 2;
    }
    return ok;
}

// Port 0 lets httplib choose a free port, and that choice is recorded. An explicit port is kept
// only if binding succeeds. A failure stores -1, and Base() then builds every address from it.
int DemoService::Bind(int port) {
    port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1")
                      : (server_.bind_to_port("127.0.0.1", port) ? port : -1);
    return port_;
}

// Uses the socket opened by Bind, so Bind must succeed first. Blocks the calling thread until
// Stop.
bool DemoService::Listen() {
    return server_.listen_after_bind();
}

void DemoService::Stop() {
    // A stop that comes before the listening thread is running would be lost and leave that
    // thread serving for ever.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After 500 polls of 10 ms, or 5 s, the stop is sent even if the server never reported
    // running.
    server_.stop();
}

// Accepts sessionid= only where a cookie begins: at the start of the header, or after a space or
// ';'. A name such as xsessionid= is stepped past. Only the first such cookie is used, and its
// absence gives an empty string, which callers treat as not signed in.
std::string DemoService::SessionPhone(const httplib::Request& request) const {
    const std::string cookies = request.get_header_value("Cookie");
    size_t at = 0;
    while ((at = cookies.find("sessionid=", at)) != std::string::npos) {
        if (at == 0 || cookies[at - 1] == ' ' || cookies[at - 1] == ';') {
            const size_t start = at + 10;
            // The value runs to the next ';' or to the end of the header, so "a=1; sessionid=abc;
            // b=2" yields "abc".
            const size_t end = cookies.find(';', start);
            return accounts_.SessionPhone(
                cookies.substr(start, end == std::string::npos ? end : end - start));
        }
        at += 10;
    }
    return {};
}

// Checks run in order: an unknown channel gives 404, a missing session 401, and a wrong header
// 403. After that, a utc parameter turns the request into an archive lookup.
void DemoService::ServeLive(const httplib::Request& request, httplib::Response& response) {
    const LiveChannel* channel = FindLiveChannel(request.matches[1].str());
    if (channel == nullptr) {
        response.status = 404;
        response.set_content("no such channel\n", kText);
        return;
    }
    if (channel->needsSession && SessionPhone(request).empty()) {
        response.status = 401;
        response.set_content("sign in first\n", kText);
        return;
    }
    if (channel->needsPlaylistHeaders &&
        (request.get_header_value("User-Agent") != kPlaylistAgent ||
         request.get_header_value("Referer") != PlaylistReferer(Base()))) {
        response.status = 403;
        response.set_content("wrong user agent or referer\n", kText);
        return;
    }
    // The shift and append forms of catch-up ask the stream's own address for the archive.
    if (request.has_param("utc")) {
        // atoll reads a non-numeric utc as 0, and ServeArchive then looks that start up like any
        // other.
        ServeArchive(channel->name, std::atoll(request.get_param_value("utc").c_str()), response);
        return;
    }
    LiveWindow window;
    const auto segments = clipSegments_.find(channel->clip);
    // A channel whose clip Prepare did not count falls back to the configured segment count.
    window.segmentCount =
        segments == clipSegments_.end() ? options_.media.segmentCount : segments->second;
    window.segmentSeconds = options_.media.segmentSeconds;
    // The window moves with the clock, so caches must not keep the playlist.
    response.set_header("Cache-Control", "no-cache");
    // The prefix is relative. From /live/NAME.m3u8 a player resolves seg/CLIP/seg007.ts to
    // /live/seg/CLIP/seg007.ts, which the live mount serves.
    response.set_content(LivePlaylist(window, std::time(nullptr), "seg/" + channel->clip + "/"),
                         "application/vnd.apple.mpegurl");
}

// Skips ServeLive's session and header checks. An uncounted clip gets 404 with no body. The
// absolute prefix reaches the live mount whatever route served the playlist.
void DemoService::ServeClipLive(std::string_view clip, httplib::Response& response) const {
    LiveWindow window;
    const auto segments = clipSegments_.find(std::string(clip));
    if (segments == clipSegments_.end()) {
        response.status = 404;
        return;
    }
    window.segmentCount = segments->second;
    window.segmentSeconds = options_.media.segmentSeconds;
    response.set_header("Cache-Control", "no-cache");
    response.set_content(
        LivePlaylist(window, std::time(nullptr), "/live/seg/" + std::string(clip) + "/"),
        "application/vnd.apple.mpegurl");
}

void DemoService::ServeArchive(std::string_view channel, int64_t start,
                               httplib::Response& response) {
    // Used only for the log line. ClipFor receives the raw start and the current time. With an
    // 1800-second slot, for example, a start of 5000 logs 3600.
    const int64_t slot = start / kArchiveSlot * kArchiveSlot;
    const std::string clip = archive_.ClipFor(channel, start, std::time(nullptr));
    // The tests read which half hour was asked for.
    if (options_.logRequests) {
        std::fprintf(stderr, "archive %s %lld (%s)\n", std::string(channel).c_str(),
                     static_cast<long long>(slot), ArchiveLabel(channel, slot).c_str());
    }
    // An empty clip name means the archive has nothing for that channel and time.
    if (clip.empty()) {
        response.status = 404;
        return;
    }
    // The redirect is absolute, and the target is served by the mount set up in AddRoutes from
    // kArchiveClipPath.
    response.set_redirect(Base() + std::string(kArchiveClipPath) + clip);
}

// The flussonic and xc servers of the playlist's catch-up channels; before the Xtream panel,
// whose stream paths have the xc form's shape.
void DemoService::AddArchiveRoutes() {
    const std::string flussonic(kFlussonicPath);
    server_.Get(flussonic + R"(([A-Za-z0-9_-]+)/index\.m3u8)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    ServeClipLive(request.matches[1].str(), response);
                });
    // The number is how many seconds before now to start. For example, timeshift_rel-3600 at time
    // 10000 asks for start 6400. Up to nine digits are accepted.
    server_.Get(flussonic + R"(([A-Za-z0-9_-]+)/timeshift_rel-([0-9]{1,9})\.m3u8)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    ServeArchive(request.matches[1].str(),
                                 std::time(nullptr) - std::atoll(request.matches[2].str().c_str()),
                                 response);
                });
    server_.Get(std::string(kXcLivePath) + R"(([A-Za-z0-9_-]+)\.m3u8)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    ServeClipLive(request.matches[1].str(), response);
                });
    // The user and password are fixed in the pattern, so other credentials do not match this
    // route. The stream number of up to five digits is matched but not used.
    server_.Get("/timeshift/" + std::string(kXcUser) + "/" + std::string(kXcPassword) +
                    R"(/[0-9]{1,5}/([0-9:-]{1,20})/([A-Za-z0-9_-]+)\.m3u8)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    // LocalArchiveStart turns the time text into seconds. A negative result means
                    // it could not be read, and the route answers 404.
                    const int64_t start = LocalArchiveStart(request.matches[1].str());
                    if (start < 0) {
                        response.status = 404;
                        return;
                    }
                    ServeArchive(request.matches[2].str(), start, response);
                });
}

// Creates the served folders, sets the MIME types and mounts, and registers every handler in one
// pass. It runs from the constructor, while port_ is still 0, but the handlers call Base() only
// when a request arrives, so their addresses carry the bound port.
void DemoService::AddRoutes() {
    const fs::path media = options_.dataDir / "media";
    const fs::path publish = options_.dataDir / "publish";
    // Mount points need existing folders.
    std::error_code error;
    // Errors are ignored here. A folder that cannot be made simply leaves its mount without files.
    for (const fs::path& folder : {media / "css", media / "live", media / "vod", media / "music",
                                   publish / "codecs", publish / "urlparse"})
        fs::create_directories(folder, error);
    // These mappings set the Content-Type of files served from the mounts: MPEG-TS segments, lyric
    // files and the published module.
    server_.set_file_extension_and_mimetype_mapping("ts", "video/mp2t");
    server_.set_file_extension_and_mimetype_mapping("lrc", "text/plain; charset=utf-8");
    server_.set_file_extension_and_mimetype_mapping("ax", "application/octet-stream");
    server_.set_mount_point("/user/css", (media / "css").string());
    server_.set_mount_point("/live/seg", (media / "live").string());
    server_.set_mount_point("/vod", (media / "vod").string());
    server_.set_mount_point("/music", (media / "music").string());
    server_.set_mount_point("/codecs", (publish / "codecs").string());
    server_.set_mount_point("/urlparse", (publish / "urlparse").string());
    {
        std::string clips(kArchiveClipPath);
        // Drops the path's last character, so the mount prefix has no trailing slash.
        clips.pop_back();
        server_.set_mount_point(clips, archive_.Folder().string());
    }
    if (options_.logRequests) {
        // Logs only the method, path and status, never headers or bodies.
        server_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
            std::fprintf(stderr, "%s %s %d\n", request.method.c_str(), request.path.c_str(),
                         response.status);
        });
    }

    // TV service.
    server_.Get("/user/login.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(LoginPage(), kHtml);
    });
    server_.Post("/api/v2/login",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     // The raw body and the current time go to the account book, and its reply is
                     // returned as it is. The status is not changed here.
                     response.set_content(accounts_.Login(request.body, std::time(nullptr)), kJson);
                 });
    server_.Get("/list.html", [this](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Cache-Control", "no-cache");
        // The page is built for the signed-in phone, or with an empty phone when no session is
        // found.
        response.set_content(ListPage(SessionPhone(request), Base()), kHtml);
    });
    server_.Get(R"(/live/([A-Za-z0-9_-]+)\.m3u8)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    ServeLive(request, response);
                });
    // An M3U channel list, as IPTV providers hand them out.
    server_.Get(std::string(kPlaylistPath),
                [this](const httplib::Request&, httplib::Response& response) {
                    response.set_header("Cache-Control", "no-cache");
                    // Entries are built from Base(), so they point at whichever port was bound.
                    response.set_content(ChannelPlaylist(Base()), "audio/x-mpegurl");
                });
    // The archive of the default catch-up form.
    server_.Get(std::string(kArchivePath) + "([A-Za-z0-9_-]+)",
                [this](const httplib::Request& request, httplib::Response& response) {
                    // Requires a known channel and a start parameter. Unlike ServeLive, no session
                    // or header check is made.
                    if (FindLiveChannel(request.matches[1].str()) == nullptr ||
                        !request.has_param("start")) {
                        response.status = 404;
                        return;
                    }
                    ServeArchive(request.matches[1].str(),
                                 std::atoll(request.get_param_value("start").c_str()), response);
                });
    AddArchiveRoutes();
    // Its programme guide, placed around the time it is asked for.
    server_.Get(std::string(kGuidePath), [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-cache");
        response.set_content(DemoGuide(std::time(nullptr)), "application/xml");
    });
    // The web player of "vjms://NAME" addresses: sends the player to the channel's stream.
    server_.Get("/ZAZAVadoru.swf",
                [this](const httplib::Request& request, httplib::Response& response) {
                    std::string name = request.get_param_value("src");
                    if (name.starts_with("vjms://"))
                        name.erase(0, 7);
                    const LiveChannel* channel = FindLiveChannel(name);
                    // Channels that need a session get the same 404 as unknown ones.
                    if (channel == nullptr || channel->needsSession) {
                        response.status = 404;
                        return;
                    }
                    response.set_redirect(Base() + "/live/" + channel->name + ".m3u8");
                });

    // Update host.
    server_.Get("/urlparse/config.json",
                [this](const httplib::Request&, httplib::Response& response) {
                    // Answers 404 until Publish has produced the module.
                    if (!published_.module) {
                        response.status = 404;
                        return;
                    }
                    // Carries the module's md5 and its download address under the /urlparse mount.
                    const nlohmann::json config = {{"version", "1.0"},
                                                   {"md5", published_.moduleMd5},
                                                   {"url", Base() + "/urlparse/mediaplayer.ax"}};
                    response.set_content(config.dump(), kJson);
                });

    // An Xtream Codes panel at the root of the host.
    xtream_.Attach(server_);

    // Music service.
    server_.Get("/new/app/i/search.php",
                [](const httplib::Request& request, httplib::Response& response) {
                    // A missing parameter reaches the helper as an empty string, as httplib's
                    // get_param_value returns.
                    response.set_content(SearchReply(request.get_param_value("keyword")), kJson);
                });
    server_.Get("/i/", [this](const httplib::Request& request, httplib::Response& response) {
        // Besides the hash and key, the reply is built from the configured music keys and Base(),
        // so its media addresses use the bound port.
        response.set_content(AudioReply(request.get_param_value("hash"),
                                        request.get_param_value("key"), options_.music, Base()),
                             kJson);
    });
    server_.Get(
        "/interface/index/", [this](const httplib::Request& request, httplib::Response& response) {
            response.set_content(VideoReply(request.get_param_value("hash"),
                                            request.get_param_value("key"), options_.music, Base()),
                                 kJson);
        });
    server_.Get("/new/app/i/krc.php",
                [](const httplib::Request& request, httplib::Response& response) {
                    // Lyrics are returned as plain text, not JSON.
                    response.set_content(LyricsReply(request.get_param_value("keyword")), kText);
                });
}

}  // namespace norla::demo
