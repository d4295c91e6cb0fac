#include "player/core/DiagnosticsLog.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "player/core/AtomicFile.h"
#include "player/core/Text.h"

namespace norla {

bool LogEnabled() {
    const char* path = std::getenv("NORLA_LOG");
    return path != nullptr && *path != '\0';
}

void LogEvent(std::string_view category, std::string_view gbkText) {
    const char* path = std::getenv("NORLA_LOG");
    if (path == nullptr || *path == '\0')
        return;
    std::string line(category);
    line += ": ";
    line += ToUtf8(gbkText);
    line += '\n';
    // Workers log too; one lock keeps lines whole.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (std::string_view(path) == kLogToStandardError) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return;
    }
    // Private to the user: the log shows what was watched.
    AppendToFile(path, line, 0600);
}

std::string RedactSecret(std::string_view secret) {
    return secret.empty() ? "" : "***";
}

}  // namespace norla
