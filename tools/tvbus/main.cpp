// Stand-in for the TVBus engine: "tvbus init 0 PORT", commands on standard input, status
// markers on standard output, channels served as MPEG-TS over HTTP on 127.0.0.1.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/tvbus/DemoStream.h"

namespace {

// One write per message, so the reader on the other end gets each message whole.
void Say(const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
        if (result <= 0) {
            return;
        }
        written += static_cast<size_t>(result);
    }
}

// A file name for the channel: the letters and digits after its scheme.
std::string ChannelName(const std::string& address) {
    const size_t scheme = address.find("://");
    const std::string rest = scheme == std::string::npos ? address : address.substr(scheme + 3);
    std::string name;
    for (const char c : rest) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 && name.size() < 40) {
            name += c;
        }
    }
    return name.empty() ? "channel" : name;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

struct Channel {
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;     // empty: no channel
    unsigned serial = 0;  // changes with every start and stop, ending earlier streams
};

// NORLA_TVBUS_PREPARE_MS: how long a started channel takes to be prepared (tests of a slow
// engine); 0 when unset.
std::chrono::milliseconds PrepareDelay() {
    const char* text = std::getenv("NORLA_TVBUS_PREPARE_MS");
    return std::chrono::milliseconds(text == nullptr ? 0 : std::atoi(text));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::string(argv[1]) != "init") {
        std::fprintf(stderr, "usage: tvbus init 0 PORT\n");
        return 2;
    }
    const int wanted = std::atoi(argv[3]);

    norla::demo::DemoClip clip;
    Channel channel;
    std::atomic<bool> stopping{false};

    httplib::Server server;
    norla::demo::UseExclusivePorts(server);
    server.set_write_timeout(2, 0);
    server.Get(R"(/([A-Za-z0-9]+)\.ts)",
               [&](const httplib::Request& request, httplib::Response& response) {
                   unsigned serial = 0;
                   {
                       std::lock_guard lock(channel.mutex);
                       if (channel.name.empty() || request.matches[1] != channel.name) {
                           response.status = 404;
                           return;
                       }
                       serial = channel.serial;
                   }
                   norla::demo::ServeLooped(response, clip.Bytes(), [&channel, &stopping, serial] {
                       std::lock_guard lock(channel.mutex);
                       return !stopping && channel.serial == serial;
                   });
               });

    // The given port when it is free, else one the system picks: two engines may run at once.
    int port = wanted;
    if (wanted <= 0 || !server.bind_to_port("127.0.0.1", wanted)) {
        port = server.bind_to_any_port("127.0.0.1");
    }
    if (port <= 0) {
        Say("[Error] no port to serve on\n");
        return 1;
    }
    std::thread listener([&server] { server.listen_after_bind(); });
    Say("[Inited] port " + std::to_string(port) + "\n");

    // A channel is prepared on its own thread, so commands are still read meanwhile: a "stop"
    // or another "start" during the delay drops it unprepared.
    const std::chrono::milliseconds delay = PrepareDelay();
    std::vector<std::thread> preparers;
    const auto prepare = [&](const std::string& name, unsigned serial) {
        std::unique_lock lock(channel.mutex);
        if (!channel.changed.wait_for(lock, delay, [&] { return channel.serial != serial; })) {
            channel.name = name;
            Say("[Prepared] http://127.0.0.1:" + std::to_string(port) + "/" + name + ".ts\n");
        }
    };

    std::string line;
    while (std::getline(std::cin, line)) {
        line = Trimmed(line);
        if (line.rfind("start ", 0) == 0) {
            const std::string address = Trimmed(line.substr(6));
            unsigned serial = 0;
            {
                std::lock_guard lock(channel.mutex);
                channel.name.clear();
                serial = ++channel.serial;
                channel.changed.notify_all();
            }
            Say("[Info] fetching " + address + "\n");
            if (delay.count() > 0) {
                preparers.emplace_back(prepare, ChannelName(address), serial);
            } else {
                prepare(ChannelName(address), serial);
            }
        } else if (line == "stop") {
            {
                std::lock_guard lock(channel.mutex);
                channel.name.clear();
                ++channel.serial;
                channel.changed.notify_all();
            }
            Say("[Stopped]\n");
        } else if (line == "quit") {
            break;
        }
    }
    {
        std::lock_guard lock(channel.mutex);
        ++channel.serial;
        channel.changed.notify_all();
    }
    for (std::thread& preparer : preparers) {
        preparer.join();
    }
    stopping = true;
    server.stop();
    listener.join();
    return 0;
}
