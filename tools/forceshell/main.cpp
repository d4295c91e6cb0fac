// Stand-in for the ForceTV engine: answers its four commands on 127.0.0.1:9906 (or the port in
// NORLA_FORCETV_PORT) and serves every switched channel as MPEG-TS at /<id>.<extension>.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "tools/tvbus/DemoStream.h"

namespace {

std::string Reply(const std::string& command, const std::string& reason,
                  const std::string& more = {}) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<forcetv><result cmd=\"" + command +
           "\" reason=\"" + reason + "\"" + more + "/></forcetv>\n";
}

struct Channels {
    std::mutex mutex;
    std::set<std::string> ids;
    unsigned serial = 0;  // changes with stop_all_chan, ending the streams
    int preparing = 0;    // switches waiting for their channel
    bool exiting = false;
    std::condition_variable changed;  // a stop or the exit
};

// NORLA_FORCETV_PREPARE_MS: how long switch_chan takes before it answers (tests of a slow
// engine); 0 when unset.
std::chrono::milliseconds PrepareDelay() {
    const char* text = std::getenv("NORLA_FORCETV_PREPARE_MS");
    return std::chrono::milliseconds(text == nullptr ? 0 : std::atoi(text));
}

}  // namespace

int main() {
    int port = 9906;
    if (const char* text = std::getenv("NORLA_FORCETV_PORT"); text != nullptr && *text != '\0') {
        port = std::atoi(text);
    }

    norla::demo::DemoClip clip;
    Channels channels;
    std::atomic<bool> stopping{false};

    httplib::Server server;
    norla::demo::UseExclusivePorts(server);
    server.set_write_timeout(2, 0);
    const std::chrono::milliseconds delay = PrepareDelay();
    server.Get("/cmd.xml", [&](const httplib::Request& request, httplib::Response& response) {
        const std::string command = request.get_param_value("cmd");
        std::string reason = "success";
        std::unique_lock lock(channels.mutex);
        if (command == "switch_chan") {
            const std::string id = request.get_param_value("id");
            const unsigned serial = channels.serial;
            // Preparing: a stop or the exit meanwhile fails the switch at once.
            ++channels.preparing;
            const bool dropped = channels.changed.wait_for(
                lock, delay, [&] { return channels.serial != serial || channels.exiting; });
            --channels.preparing;
            if (id.empty() || request.get_param_value("server").empty() || dropped) {
                reason = "failed";
            } else {
                channels.ids.insert(id);
            }
        } else if (command == "stop_all_chan") {
            channels.ids.clear();
            ++channels.serial;
            channels.changed.notify_all();
        } else if (command == "exit_process") {
            channels.exiting = true;
            channels.changed.notify_all();
        } else if (command != "query_process_info") {
            reason = "unknown_cmd";
        }
        const std::string more = command == "query_process_info"
                                     ? " preparing=\"" + std::to_string(channels.preparing) + "\""
                                     : std::string();
        response.set_content(Reply(command, reason, more), "text/xml");
    });
    server.Get(R"(/([^/]+)\.([A-Za-z0-9]+))",
               [&](const httplib::Request& request, httplib::Response& response) {
                   unsigned serial = 0;
                   {
                       std::lock_guard lock(channels.mutex);
                       if (channels.ids.count(request.matches[1]) == 0) {
                           response.status = 404;
                           return;
                       }
                       serial = channels.serial;
                   }
                   norla::demo::ServeLooped(response, clip.Bytes(), [&channels, &stopping, serial] {
                       std::lock_guard lock(channels.mutex);
                       return !stopping && channels.serial == serial;
                   });
               });

    // A second engine finds the port taken and ends; the player then talks to the first.
    if (!server.bind_to_port("127.0.0.1", port)) {
        return 1;
    }
    std::thread listener([&server] { server.listen_after_bind(); });
    {
        std::unique_lock lock(channels.mutex);
        channels.changed.wait(lock, [&channels] { return channels.exiting; });
    }
    stopping = true;
    server.stop();
    listener.join();
    return 0;
}
