#pragma once
// The demo's Xtream panel served on a loopback port of its own for the length of a test.
#include <string>
#include <thread>

#include "tests/support/WaitUntil.h"
#include "tools/demo-service/XtreamPanel.h"

namespace norla::test {

class PanelServer {
  public:
    PanelServer() {
        panel_.Attach(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        WaitUntil([this] { return server_.is_running(); });
    }
    ~PanelServer() {
        server_.stop();
        thread_.join();
    }
    PanelServer(const PanelServer&) = delete;
    PanelServer& operator=(const PanelServer&) = delete;

    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Base() const { return "http://" + Host(); }

  private:
    demo::XtreamPanel panel_{demo::XtreamPanelOptions{}};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace norla::test
