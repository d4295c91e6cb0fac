/*
 * Binds, starts a listening thread and waits until the server runs, so a Url is usable at once. A
 * logger appends each handled request under the mutex. Stop, also run by the destructor, stops the
 * server and joins the thread. Requests hands back a copy taken under the lock.
 */
#pragma once
// An HTTP server on a loopback port chosen by the system, recording each request.
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace norla::test {

class FixtureServer {
  public:
    FixtureServer() {
        server.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            // The logger runs on the server's threads, while tests read from their own.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        });
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FixtureServer() { Stop(); }
    void Stop() {
        server.stop();
        if (thread_.joinable())
            thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<httplib::Request> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    httplib::Server server;

  private:
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<httplib::Request> requests_;
};

}  // namespace norla::test
