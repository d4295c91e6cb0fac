/*
 * Runs the ForceTV engine from verified bytes in a sealed memory image, and drives it through HTTP
 * commands on its fixed port. An engine counts only when the child started here is running,
 * answers, and itself holds the listening socket, which is checked through /proc. startMutex_
 * guards child_ and each start. The command thread sends queued stop commands under commandMutex_,
 * and a channel switch waits until that queue has drained. ready_, shutDown_ and opening_ are
 * atomics, read without either lock.
 */
#include "player/p2p/ForceTvBridge.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "player/core/Text.h"
#include "player/net/HttpClient.h"
#include "player/p2p/EngineText.h"

namespace norla {

namespace {

// The time ExitForceTv gives the engine to end after the exit command before it is killed.
constexpr auto kExitGrace = std::chrono::milliseconds(2000);
// How long a started engine gets to answer before the request gives up on it.
constexpr auto kStartWait = std::chrono::seconds(10);
// At most about 100 polls fit within kStartWait.
constexpr auto kStartPoll = std::chrono::milliseconds(100);

// The inodes of the sockets listening on a TCP port, from one /proc/net table.
void AddListeners(const char* table, int port, std::set<std::string>& inodes) {
    // A table that is missing or over 16 MiB reads as empty, so no listener is found in it.
    constexpr size_t kLargestTable = 16u << 20;
    std::istringstream in(ReadFileCapped(table, kLargestTable).value_or(std::string()));
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        const size_t colon = local.rfind(':');
        // "0A" is the Linux listen state. The local address ends in a hex port: "0100007F:26B2" is
        // 0x26B2, which is 9906.
        if (state != "0A" || colon == std::string::npos)
            continue;
        if (std::strtol(local.c_str() + colon + 1, nullptr, 16) == port)
            inodes.insert(inode);
    }
}

}  // namespace

bool ProcessListensOn(pid_t pid, int port) {
    std::set<std::string> inodes;
    AddListeners("/proc/net/tcp", port, inodes);
    AddListeners("/proc/net/tcp6", port, inodes);
    // Nothing listens on the port, so no descriptor table needs reading.
    if (inodes.empty())
        return false;
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // When the process is gone or its table is unreadable, the error form yields an empty range,
    // and the result is false.
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
        // "socket:[12345]" has 14 characters; substr(8, 5) drops "socket:[" and "]" and leaves the
        // inode "12345".
        if (!linkError && target.starts_with("socket:[") &&
            inodes.count(target.substr(8, target.size() - 9)) != 0)
            return true;
    }
    return false;
}

ForceTvBridge::ForceTvBridge(const std::filesystem::path& runDirectory,
                             LoadEngineProgram loadProgram, FetchFunction fetch,
                             ForceTvEndpoint endpoint, ListenerCheck ownsPort)
    : executable_(runDirectory / "codecs" / "forceshell"),
      loadProgram_(std::move(loadProgram)),
      fetch_(std::move(fetch)),
      ownsPort_(ownsPort ? std::move(ownsPort) : ListenerCheck(ProcessListensOn)),
      port_(endpoint.port),
      base_("http://" + endpoint.host + ":" + std::to_string(endpoint.port) + "/"),
      commandThread_([this](std::stop_token stop) { RunCommands(stop); }) {}

ForceTvBridge::~ForceTvBridge() {
    // Starting is refused first, then the command thread is stopped and joined, so it no longer
    // touches child_. Only then is the engine ended, under startMutex_, after any start in
    // progress has finished.
    shutDown_ = true;
    commandThread_.request_stop();
    commandsChanged_.notify_all();
    commandThread_.join();
    std::lock_guard lock(startMutex_);
    child_.End(std::chrono::milliseconds(0));
}

std::string ForceTvBridge::Fetch(std::string_view url) const {
    return fetch_ ? fetch_(url) : FetchUrl(url);
}

bool ForceTvBridge::Answers() const {
    // This only inspects the reply; whoever owns the port could have sent it.
    const std::string reply = Fetch(base_ + "cmd.xml?cmd=query_process_info");
    return ContainsText(reply, "success") && ContainsText(reply, "</forcetv>");
}

bool ForceTvBridge::OwnEngineAnswers() {
    // The cheap process check runs first; the /proc ownership check uses the child's own pid.
    return child_.IsRunning() && Answers() && ownsPort_(child_.Pid(), port_);
}

void ForceTvBridge::DropEngine() {
    ready_ = false;
    child_.End(std::chrono::milliseconds(0));
}

bool ForceTvBridge::EnsureForceTv(std::stop_token abandoned) {
    std::lock_guard lock(startMutex_);
    if (shutDown_)
        return false;
    // Fast path: the engine was already confirmed and is still running.
    if (ready_ && child_.IsRunning())
        return true;
    // Gone (ended, killed) or never started: a fresh engine from freshly checked bytes.
    if (!child_.IsRunning()) {
        // This reaps a child that ended but is still unreaped, before a new one replaces it.
        DropEngine();
        const std::optional<std::string> program =
            loadProgram_ ? loadProgram_(kEngineFiles) : std::nullopt;
        if (!program || shutDown_ || abandoned.stop_requested())
            return false;
        // The image lives until the end of this block, so its descriptor stays valid while Spawn
        // uses it.
        const UniqueFd image = MakeProgramImage(*program, "forceshell");
        SpawnOptions options;
        options.arguments = {executable_.string()};
        options.ownProcessGroup = true;
        options.image = image.Get();
        options.environment = EngineEnvironment();
        if (!image.Valid() || !child_.Spawn(options))
            return false;
    }
    // A switch command sent before the engine listens fails. An engine that ends meanwhile
    // (its port held by another program) is no engine of ours.
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    // A child that is running but not yet confirmed skips the spawn and is only waited for here.
    while (!OwnEngineAnswers()) {
        if (abandoned.stop_requested() || shutDown_ || !child_.IsRunning() ||
            std::chrono::steady_clock::now() >= deadline) {
            // On a timeout the child stays running; the next call waits for it again instead of
            // starting another.
            if (!child_.IsRunning())
                DropEngine();
            return false;
        }
        std::this_thread::sleep_for(kStartPoll);
    }
    ready_ = true;
    return true;
}

std::string ForceTvBridge::OpenForceTvChannel(std::string_view address, std::stop_token abandoned) {
    // Leave undoes the count on every return path; StopPlayedForceTvChannels reads the count.
    ++opening_;
    struct Leave {
        std::atomic<int>& opening;
        ~Leave() { --opening; }
    } leave{opening_};
    const std::string unchanged(address);
    if (!EnsureForceTv(abandoned))
        return unchanged;
    const size_t scheme = FindText(address, "://");
    if (scheme == std::string_view::npos)
        return unchanged;
    const std::string_view rest = address.substr(scheme + 3);
    const std::string_view separator = ContainsText(rest, "?") ? "?" : "&";
    const size_t split = FindText(rest, separator);
    const std::string_view path = rest.substr(0, split);
    const std::string_view parameters =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);
    if (!ContainsText(path, "/"))
        return unchanged;
    const std::vector<std::string> pieces = SplitText(path, "/");
    // In "srv:9000/dir/abc.ts" the server is "srv:9000" and the file is "abc.ts".
    const std::string server = Trim(pieces.front());
    const std::string file = Trim(pieces.back());

    std::string id = file;
    std::string extension = "ts";
    const std::vector<std::string> nameParts = SplitText(file, ".");
    // Only a name with exactly one dot is split. "a.b.ts" stays whole as the id, with the
    // extension "ts".
    if (nameParts.size() == 2) {
        id = nameParts[0];
        extension = nameParts[1];
    }
    // Each field stays one field: nothing in the address can add a command or a parameter.
    id = QueryFieldText(id);
    extension = QueryFieldText(extension);
    std::string command =
        base_ + "cmd.xml?cmd=switch_chan&id=" + id + "&server=" + QueryFieldText(server, ":[]");
    if (!parameters.empty()) {
        command += "&";
        command += QueryParametersText(parameters);
    }

    std::string reply;
    // An engine that died a moment ago (not noticed yet) is replaced, and asked once more.
    for (int attempt = 0; attempt < 2 && reply.empty(); ++attempt) {
        // Queued stop commands go out before this switch, so a stop cannot land on the new
        // channel. The second attempt restarts the engine if it was dropped.
        if ((attempt > 0 && !EnsureForceTv(abandoned)) || !WaitForCommands(abandoned))
            return unchanged;
        reply = Fetch(command);
        if (reply.empty()) {
            // An engine that still answers is kept; an empty reply then just leads to the second
            // attempt.
            std::lock_guard lock(startMutex_);
            if (!Answers())
                DropEngine();
        }
    }
    if (!ContainsText(reply, "reason=\"success\""))
        return unchanged;
    return base_ + id + "." + extension;
}

void ForceTvBridge::StopForceTvChannels() {
    // Without a confirmed engine nothing is queued.
    if (!ready_)
        return;
    std::lock_guard lock(commandMutex_);
    commands_.push_back(base_ + "cmd.xml?cmd=stop_all_chan");
    commandsChanged_.notify_all();
}

void ForceTvBridge::StopPlayedForceTvChannels() {
    // A nonzero count means a newer channel is being opened, and this stop would reach that
    // channel.
    if (opening_ == 0)
        StopForceTvChannels();
}

bool ForceTvBridge::WaitForCommands(std::stop_token abandoned) {
    std::unique_lock lock(commandMutex_);
    // The wait returns false when `abandoned` is requested before the queue has drained and the
    // thread is idle.
    return commandsChanged_.wait(lock, abandoned,
                                 [this] { return commands_.empty() && !sending_; });
}

void ForceTvBridge::RunCommands(std::stop_token stop) {
    std::unique_lock lock(commandMutex_);
    // The loop ends once `stop` is requested, since the wait then returns false.
    while (commandsChanged_.wait(lock, stop, [this] { return !commands_.empty(); })) {
        const std::string command = std::move(commands_.front());
        commands_.pop_front();
        sending_ = true;
        // The lock is released during the HTTP request so that callers can queue meanwhile.
        lock.unlock();
        bool send = ready_;
        {
            // An engine known to have ended is not asked: its port may be someone else's now.
            std::unique_lock start(startMutex_, std::try_to_lock);
            if (start.owns_lock() && !child_.IsRunning())
                send = false;
        }
        if (send)
            Fetch(command);
        lock.lock();
        // Clearing sending_ and notifying lets WaitForCommands see the queue empty and the thread
        // idle.
        sending_ = false;
        commandsChanged_.notify_all();
    }
}

void ForceTvBridge::ExitForceTv() {
    shutDown_ = true;
    {
        std::lock_guard lock(commandMutex_);
        // Pending stops are dropped; the engine is about to exit anyway.
        commands_.clear();
    }
    std::lock_guard lock(startMutex_);
    if (ready_ && child_.IsRunning())
        Fetch(base_ + "cmd.xml?cmd=exit_process");
    ready_ = false;
    child_.End(kExitGrace);
}

}  // namespace norla
