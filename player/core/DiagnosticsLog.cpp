#include "player/core/DiagnosticsLog.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "player/core/Text.h"

namespace norla {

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
    if (FILE* file = std::fopen(path, "a")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

std::string RedactSecret(std::string_view secret) {
    return secret.empty() ? "" : "***";
}

}  // namespace norla
