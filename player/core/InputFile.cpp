/*
 * Wraps a read-only close-on-exec descriptor in ifstream-like reads that loop until the requested
 * count has come.
 */
#include "player/core/InputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace norla {

InputFile::InputFile(const std::filesystem::path& file)
    : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    bad_ = fd_ < 0;
}

InputFile::~InputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

InputFile& InputFile::read(char* buffer, std::streamsize count) {
    gcount_ = 0;
    if (!*this)
        return *this;
    while (gcount_ < count) {
        const ssize_t got = ::read(fd_, buffer + gcount_, static_cast<size_t>(count - gcount_));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes means end of file: the stream fails but bad stays false, as with ifstream's
        // end of file, and later reads return nothing.
        if (got <= 0) {
            failed_ = true;
            bad_ = got < 0;
            break;
        }
        gcount_ += got;
    }
    return *this;
}

}  // namespace norla
