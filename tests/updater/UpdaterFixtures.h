#pragma once
// Loopback HTTP server, signed test programs and event-loop waits for Quillet's tests.
#include <httplib.h>

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace norla::test {

// An HTTP server on 127.0.0.1 with a port chosen by the system, serving from its own thread.
class UpdateServer {
  public:
    explicit UpdateServer(const std::function<void(httplib::Server&)>& routes);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    QString Url(const std::string& path) const;

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A loopback port where nothing listens (bound once, then closed).
int ClosedLoopbackPort();

// A shell script that writes "ran" into `marker` when it runs.
std::string MarkerProgram(const std::filesystem::path& marker);

// Runs the Qt event loop until `done` holds or `timeout` passes; returns `done()`.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the Qt event loop for `period`.
void Pause(std::chrono::milliseconds period);

QString Q(const std::filesystem::path& path);

}  // namespace norla::test
