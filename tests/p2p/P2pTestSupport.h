#pragma once
// Shared by the bridge tests: looking at processes and reading a stream's first bytes.
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/WaitUntil.h"

namespace norla::test {

// Gone, or a zombie that only waits for a parent that is not us.
inline bool ProcessGone(pid_t pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// The running children of this process started as `program` (their first argument): engines
// run from a memory image, so their executable link does not name the file.
inline std::vector<pid_t> ChildrenRunning(const std::filesystem::path& program) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string first;
        std::getline(cmdline, first, '\0');
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (first != program.string() || close == std::string::npos ||
            line.substr(close + 2, 1) == "Z") {
            continue;
        }
        if (std::atol(line.c_str() + close + 4) == getpid()) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

// A loader of engine programs that takes the file as it is (the bridges' tests need no
// signatures) and records what was asked for.
struct PlainProgramLoader {
    std::filesystem::path codecs;
    std::vector<std::string>* asked = nullptr;
    std::optional<std::string> operator()(std::string_view name) const {
        if (asked != nullptr) {
            asked->emplace_back(name);
        }
        std::ifstream in(codecs / name, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

inline pid_t ReadPid(const std::filesystem::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

inline int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// The first `count` bytes of an HTTP stream on 127.0.0.1 ("http://127.0.0.1:port/path").
inline std::string StreamStart(const std::string& url, size_t count) {
    const std::string prefix = "http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0) {
        return {};
    }
    const size_t slash = url.find('/', prefix.size());
    const int port = std::stoi(url.substr(prefix.size(), slash - prefix.size()));
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(20, 0);
    std::string bytes;
    client.Get(url.substr(slash), [&](const char* data, size_t size) {
        bytes.append(data, size);
        return bytes.size() < count;
    });
    return bytes.size() > count ? bytes.substr(0, count) : bytes;
}

// MPEG-TS: 188-byte packets, each starting with the sync byte 0x47.
inline bool LooksLikeTransportStream(const std::string& bytes) {
    if (bytes.size() < 188 * 4) {
        return false;
    }
    for (size_t at = 0; at + 188 <= bytes.size(); at += 188) {
        if (bytes[at] != 0x47) {
            return false;
        }
    }
    return true;
}

}  // namespace norla::test
