// norla-demo-service --data DIR [--port N] [--key FILE] [--bin DIR] [--salt TEXT]
//                    [--audio-salt TEXT] [--video-salt TEXT] [--quiet]
// Serves the demo TV service, update host, music service and channels on 127.0.0.1. With
// --port 0 (the default) the system picks a free port. Prints "listening on PORT" once it
// accepts requests.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/demo-service/DemoService.h"

namespace {

// Exit status 2 marks a command-line error, apart from the status 1 used when the key, the
// listening socket or serving fails.
int Usage() {
    std::fputs(
        "usage: norla-demo-service --data DIR [--port N] [--key FILE] [--bin DIR] [--salt TEXT]\n"
        "                          [--audio-salt TEXT] [--video-salt TEXT] [--quiet]\n",
        stderr);
    return 2;
}

// The folder of the running executable, read through the /proc/self/exe link; when that link
// cannot be read, the current folder stands in.
std::filesystem::path OwnFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : self.parent_path();
}

// Reads only the first whitespace-delimited word of the file, so a trailing newline is ignored; a
// missing or empty file gives an empty string, which main treats as an error.
std::string ReadKey(const std::string& file) {
    std::ifstream in(file);
    std::string key;
    in >> key;
    return key;
}

}  // namespace

int main(int argc, char** argv) {
    norla::demo::ServiceOptions options;
    options.binDir = OwnFolder();
    options.logRequests = true;
    // The environment salt is only a default: arguments are applied after it, so a --salt argument
    // overrides it.
    if (const char* salt = std::getenv("NORLA_DEMO_SALT"))
        options.signSalt = salt;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--quiet") {
            options.logRequests = false;
            continue;
        }
        // Every option but --quiet takes a value, so a last option with no value after it is a
        // usage error.
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (name == "--data") {
            options.dataDir = value;
        } else if (name == "--port") {
            char* end = nullptr;
            const long number = std::strtol(value.c_str(), &end, 10);
            // The whole value must be a decimal number from 0 to 65535; for example "80x" leaves
            // end at 'x' and is refused.
            if (*end != '\0' || number < 0 || number > 65535)
                return Usage();
            port = static_cast<int>(number);
        } else if (name == "--key") {
            options.privateKeyHex = ReadKey(value);
            if (options.privateKeyHex.empty()) {
                std::fprintf(stderr, "norla-demo-service: no key in %s\n", value.c_str());
                return 1;
            }
        } else if (name == "--bin") {
            options.binDir = value;
        } else if (name == "--salt") {
            options.signSalt = value;
        } else if (name == "--audio-salt") {
            options.music.audioSalt = value;
        } else if (name == "--video-salt") {
            options.music.videoSalt = value;
        } else {
            return Usage();
        }
    }
    if (options.dataDir.empty())
        return Usage();

    norla::demo::DemoService service(options);
    // A failed Prepare is only reported; the service still binds and serves.
    if (!service.Prepare())
        std::fputs("norla-demo-service: some media or update files could not be made\n", stderr);
    // Bind returns the port actually bound, so with port 0 the printed number is the system's
    // choice; zero or less means failure.
    const int bound = service.Bind(port);
    if (bound <= 0) {
        std::fprintf(stderr, "norla-demo-service: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Flushed so the line reaches a pipe at once instead of waiting in stdout's buffer while
    // Listen blocks.
    std::printf("listening on %d\n", bound);
    std::fflush(stdout);
    // Listen blocks while serving, and its result becomes the exit status.
    return service.Listen() ? 0 : 1;
}
