#pragma once
// What the stand-in P2P engines serve: a short MPEG-TS clip, sent over and over as one endless
// stream so that a player sees a live channel.
#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace norla::demo {

class DemoClip {
  public:
    static constexpr int kSeconds = 20;

    // The clip's bytes, made once on first use: NORLA_DEMO_MEDIA remuxed when that names a
    // file, else a test pattern with a tone. Empty when ffmpeg could not make it.
    std::shared_ptr<const std::string> Bytes();

  private:
    std::mutex mutex_;
    bool tried_ = false;
    std::shared_ptr<const std::string> bytes_ = std::make_shared<const std::string>();
};

// Answers with the clip repeated as one chunked stream, paced at about the clip's own rate,
// until `keepGoing` turns false or the client goes away.
void ServeLooped(httplib::Response& response, std::shared_ptr<const std::string> clip,
                 std::function<bool()> keepGoing);

// Plain SO_REUSEADDR: httplib's default SO_REUSEPORT would let two engines share one port.
void UseExclusivePorts(httplib::Server& server);

}  // namespace norla::demo
