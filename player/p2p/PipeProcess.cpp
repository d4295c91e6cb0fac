#include "player/p2p/PipeProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "player/core/Text.h"

namespace norla {

namespace {

// A child that has ended must not kill the player with SIGPIPE. The signal is blocked for this
// thread only, and one raised by this write is taken back before unblocking.
ssize_t WriteWithoutSigpipe(int fd, std::string_view bytes) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

    size_t written = 0;
    ssize_t result = 0;
    while (written < bytes.size()) {
        result = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            break;
        }
        written += static_cast<size_t>(result);
    }
    if (result < 0 && errno == EPIPE && !alreadyPending) {
        const timespec noWait{};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written > 0 ? static_cast<ssize_t>(written) : result;
}

bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    // Close-on-exec keeps these ends out of every other program the player starts; the child's
    // own copies are made by the spawn's dup2 actions.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    return true;
}

}  // namespace

bool PipeProcess::Start(const std::vector<std::string>& arguments,
                        const std::filesystem::path& workingDirectory, int image) {
    Close();
    UniqueFd childInput;
    UniqueFd childOutput;
    if (!MakePipe(childInput, input_) || !MakePipe(output_, childOutput)) {
        Close();
        return false;
    }
    wake_.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    SpawnOptions options;
    options.arguments = arguments;
    options.workingDirectory = workingDirectory;
    options.standardInput = childInput.Get();
    options.standardOutput = childOutput.Get();
    options.ownProcessGroup = true;
    options.image = image;
    options.environment = EngineEnvironment();  // only engines run through here
    if (!wake_.Valid() || !child_.Spawn(options)) {
        Close();
        return false;
    }
    // childInput and childOutput close here, so the output ends when the child's copies do.
    return true;
}

std::optional<std::string> PipeProcess::Read() {
    if (!output_.Valid() || !wake_.Valid()) {
        return std::nullopt;
    }
    pollfd watched[2] = {{output_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
    for (;;) {
        const int ready = poll(watched, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (watched[1].revents != 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t count = ::read(output_.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return std::nullopt;
        }
        return std::string(buffer, static_cast<size_t>(count));
    }
}

void PipeProcess::CancelRead() {
    if (wake_.Valid()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake_.Get(), &one, sizeof one);
    }
}

bool PipeProcess::WriteLine(std::string_view text) {
    if (!input_.Valid()) {
        return false;
    }
    std::string line = EndsWith(text, "\n") ? std::string(text) : Trim(text) + "\n";
    return WriteWithoutSigpipe(input_.Get(), line) > 0;
}

void PipeProcess::End(std::chrono::milliseconds grace) {
    CloseInput();
    child_.End(grace);
}

void PipeProcess::Close() {
    End(std::chrono::milliseconds(0));
    output_.Reset();
    wake_.Reset();
}

}  // namespace norla
