#pragma once
// The demo service: every outside party of the player on one loopback HTTP server.
#include <httplib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tools/demo-service/Accounts.h"
#include "tools/demo-service/Archive.h"
#include "tools/demo-service/LivePlaylist.h"
#include "tools/demo-service/Media.h"
#include "tools/demo-service/Music.h"
#include "tools/demo-service/Publisher.h"
#include "tools/demo-service/XtreamPanel.h"

namespace norla::demo {

struct ServiceOptions {
    std::filesystem::path dataDir;
    std::filesystem::path binDir;  // where the parse module and the engines were built
    std::string privateKeyHex;     // publisher key; empty: nothing is published
    std::string signSalt = "norla-demo-salt";
    MusicKeys music{"audsalt", "videosaltkey"};
    MediaOptions media;
    bool makeMedia = true;     // off in tests that need no media files
    bool logRequests = false;  // method, path and status on stderr (never bodies)
};

class DemoService {
  public:
    explicit DemoService(ServiceOptions options);

    // Makes the media and the update host's files; false when some of it failed (the service
    // still serves the rest).
    bool Prepare();
    // Binds 127.0.0.1:`port` (0: a free port); the port, or -1.
    int Bind(int port);
    // Serves until Stop(); false when it could not serve.
    bool Listen();
    void Stop();

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const PublishedFiles& Published() const { return published_; }

  private:
    void AddRoutes();
    std::string SessionPhone(const httplib::Request& request) const;
    void ServeLive(const httplib::Request& request, httplib::Response& response);
    // A live playlist of `clip` whose segments are named by absolute path.
    void ServeClipLive(std::string_view clip, httplib::Response& response) const;
    // The archive's answer for `channel` at `start`: the clip of that half hour, or 404.
    void ServeArchive(std::string_view channel, int64_t start, httplib::Response& response);
    void AddArchiveRoutes();
    // The Xtream panel's, its archive answered by ServeArchive.
    XtreamPanelOptions PanelOptions();

    ServiceOptions options_;
    httplib::Server server_;
    AccountBook accounts_;
    XtreamPanel xtream_;  // its archive is this service's
    ArchiveClips archive_;
    PublishedFiles published_;
    std::map<std::string, int> clipSegments_;  // clip → number of segments on disk
    int port_ = 0;
};

}  // namespace norla::demo
