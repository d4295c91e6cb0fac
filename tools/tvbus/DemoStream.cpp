/*
 * Makes the demo clip with one ffmpeg run and streams it as endless, paced, chunked MPEG-TS.
 * DemoClip::Bytes builds the clip once under its mutex through MakeClip, which starts ffmpeg
 * through RunQuietly, writes into a temporary folder and reads the file back. ServeLooped gives
 * httplib's chunked provider a shared LoopState, and the provider writes 16 KiB pieces, wraps to
 * the start at the clip's end and sleeps to keep the clip's byte rate. UseExclusivePorts sets only
 * SO_REUSEADDR on the server's sockets.
 */
#include "tools/tvbus/DemoStream.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace norla::demo {

namespace {

// Runs a program found on PATH, without a shell, with no input and its output discarded.
bool RunQuietly(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output and error both go to /dev/null: the dup2 copies the newly opened stdout onto stderr,
    // and file actions run in order, so it must come after the open.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]; a nonzero result means no child was started.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return false;
    }
    int status = 0;
    // Retries waitpid when a signal interrupts it; the run succeeds only on a normal exit with
    // status 0.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string MakeClip() {
    std::string folder = (std::filesystem::temp_directory_path() / "norla-demo-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so folder then names the newly created folder.
    if (mkdtemp(folder.data()) == nullptr) {
        return {};
    }
    const std::string clip = folder + "/clip.ts";
    const std::string seconds = std::to_string(DemoClip::kSeconds);
    std::vector<std::string> arguments = {"ffmpeg", "-hide_banner", "-loglevel",
                                          "error",  "-nostdin",     "-y"};
    const char* media = std::getenv("NORLA_DEMO_MEDIA");
    // A given media file is looped with -stream_loop -1, cut to kSeconds and copied without
    // re-encoding; otherwise lavfi makes a 320x240, 25 fps test pattern and a 440 Hz tone, encoded
    // as MPEG-2 video and MP2 audio.
    if (media != nullptr && *media != '\0') {
        arguments.insert(arguments.end(),
                         {"-stream_loop", "-1", "-i", media, "-t", seconds, "-c", "copy"});
    } else {
        arguments.insert(arguments.end(),
                         {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000", "-t", seconds, "-c:v",
                          "mpeg2video", "-q:v", "5", "-c:a", "mp2", "-b:a", "96k"});
    }
    arguments.insert(arguments.end(), {"-f", "mpegts", clip});
    std::string bytes;
    // A failed run leaves bytes empty, and the folder is removed in either case.
    if (RunQuietly(arguments)) {
        std::ifstream in(clip, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return bytes;
}

struct LoopState {
    std::shared_ptr<const std::string> clip;
    std::function<bool()> keepGoing;
    // offset is where in the clip the next piece starts; sent is the total written since start and
    // drives the pacing.
    size_t offset = 0;
    size_t sent = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

constexpr size_t kPiece = 16 * 1024;
// Sent at once, so a player starts without waiting for the pace.
constexpr double kHeadStartSeconds = 2.0;

}  // namespace

std::shared_ptr<const std::string> DemoClip::Bytes() {
    std::lock_guard lock(mutex_);
    if (!tried_) {
        tried_ = true;
        // tried_ is set before the clip is made, so a failed ffmpeg run is not retried and every
        // later call gets the same empty clip.
        bytes_ = std::make_shared<const std::string>(MakeClip());
    }
    return bytes_;
}

void ServeLooped(httplib::Response& response, std::shared_ptr<const std::string> clip,
                 std::function<bool()> keepGoing) {
    auto state = std::make_shared<LoopState>();
    state->clip = std::move(clip);
    state->keepGoing = std::move(keepGoing);
    // The lambda holds the state by shared_ptr, so the position survives between calls to the
    // provider for as long as httplib keeps the lambda.
    response.set_chunked_content_provider("video/mp2t", [state](size_t, httplib::DataSink& sink) {
        const std::string& clip = *state->clip;
        // An empty clip ends the stream at once, which also keeps the modulo below from dividing
        // by zero.
        if (clip.empty() || !state->keepGoing()) {
            sink.done();
            return true;
        }
        const size_t size = std::min(kPiece, clip.size() - state->offset);
        if (!sink.write(clip.data() + state->offset, size)) {
            // A failed write, as when the client has gone, returns false so that httplib stops the
            // stream.
            return false;
        }
        // A piece stops at the clip's end at the latest, so the next piece starts again at 0.
        state->offset = (state->offset + size) % clip.size();
        state->sent += size;
        const double bytesPerSecond = static_cast<double>(clip.size()) / DemoClip::kSeconds;
        // Example: a 5,000,000-byte clip of 20 s gives 250,000 bytes/s, so after 1,000,000 bytes
        // the next piece is due 4 s − 2 s = 2 s after start, and the first 500,000 bytes go out
        // without waiting.
        const auto due = state->start + std::chrono::duration<double>(state->sent / bytesPerSecond -
                                                                      kHeadStartSeconds);
        // Sleeping in 20 ms steps and checking keepGoing each time lets a stop end the wait
        // quickly.
        while (std::chrono::steady_clock::now() < due && state->keepGoing()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    });
}

void UseExclusivePorts(httplib::Server& server) {
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

}  // namespace norla::demo
