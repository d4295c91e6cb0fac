#include "player/p2p/ForceTvBridge.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "player/core/Text.h"
#include "player/net/HttpClient.h"

namespace norla {

namespace {

constexpr auto kExitGrace = std::chrono::milliseconds(2000);
// How long a started engine gets to answer before the switch command goes anyway.
constexpr auto kStartWait = std::chrono::seconds(10);
constexpr auto kStartPoll = std::chrono::milliseconds(100);

}  // namespace

ForceTvBridge::ForceTvBridge(const std::filesystem::path& runDirectory,
                             EnsureCodecFiles ensureCodecFiles, FetchFunction fetch,
                             ForceTvEndpoint endpoint)
    : executable_(runDirectory / "codecs" / "forceshell"),
      ensureCodecFiles_(std::move(ensureCodecFiles)),
      fetch_(std::move(fetch)),
      base_("http://" + endpoint.host + ":" + std::to_string(endpoint.port) + "/") {}

ForceTvBridge::~ForceTvBridge() {
    std::lock_guard lock(startMutex_);
    child_.End(std::chrono::milliseconds(0));
}

std::string ForceTvBridge::Fetch(std::string_view url) const {
    return fetch_ ? fetch_(url) : FetchUrl(url);
}

bool ForceTvBridge::Answers() const {
    const std::string reply = Fetch(base_ + "cmd.xml?cmd=query_process_info");
    return ContainsText(reply, "success") && ContainsText(reply, "</forcetv>");
}

void ForceTvBridge::WaitUntilAnswering(std::stop_token abandoned) {
    // A switch command sent before the engine listens fails, and the first channel would not
    // play; the engine ending (its port taken by another one) ends the wait too.
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (!abandoned.stop_requested() && !exiting_ && !Answers() && child_.IsRunning() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kStartPoll);
    }
}

bool ForceTvBridge::EnsureForceTv(std::stop_token abandoned) {
    // A request that comes while another one waits for the engine to answer waits with it.
    if (ready_ && !starting_) {
        return true;
    }
    std::lock_guard lock(startMutex_);
    if (ready_) {
        return true;
    }
    if (Answers()) {
        ready_ = true;
        return true;
    }
    if (ensureCodecFiles_) {
        ensureCodecFiles_(kEngineFiles);
    }
    std::error_code error;
    if (std::filesystem::is_regular_file(executable_, error)) {
        SpawnOptions options;
        options.arguments = {executable_.string()};
        if (child_.Spawn(options)) {
            starting_ = true;
            ready_ = true;
            WaitUntilAnswering(abandoned);
            starting_ = false;
        }
    }
    return ready_;
}

std::string ForceTvBridge::OpenForceTvChannel(std::string_view address, std::stop_token abandoned) {
    const std::string unchanged(address);
    if (!EnsureForceTv(abandoned)) {
        return unchanged;
    }
    const size_t scheme = FindText(address, "://");
    if (scheme == std::string_view::npos) {
        return unchanged;
    }
    const std::string_view rest = address.substr(scheme + 3);
    const std::string_view separator = ContainsText(rest, "?") ? "?" : "&";
    const size_t split = FindText(rest, separator);
    const std::string_view path = rest.substr(0, split);
    const std::string_view parameters =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    if (!ContainsText(path, "/")) {
        return unchanged;
    }
    const std::vector<std::string> pieces = SplitText(path, "/");
    const std::string server = Trim(pieces.front());
    const std::string file = Trim(pieces.back());

    std::string id = file;
    std::string extension = "ts";
    const std::vector<std::string> nameParts = SplitText(file, ".");
    if (nameParts.size() == 2) {
        id = nameParts[0];
        extension = nameParts[1];
    }

    std::string command = base_ + "cmd.xml?cmd=switch_chan&id=" + id + "&server=" + server;
    if (!parameters.empty()) {
        command += "&";
        command += parameters;
    }
    if (!ContainsText(Fetch(command), "reason=\"success\"")) {
        return unchanged;
    }
    return base_ + id + "." + extension;
}

void ForceTvBridge::StopForceTvChannels() {
    if (ready_) {
        Fetch(base_ + "cmd.xml?cmd=stop_all_chan");
    }
}

void ForceTvBridge::ExitForceTv() {
    if (!ready_) {
        return;
    }
    exiting_ = true;
    Fetch(base_ + "cmd.xml?cmd=exit_process");
    std::lock_guard lock(startMutex_);
    child_.End(kExitGrace);
}

}  // namespace norla
