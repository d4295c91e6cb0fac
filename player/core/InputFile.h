#pragma once
// A file read in pieces through a close-on-exec descriptor: no engine or helper program started
// while it is open inherits it (std::ifstream and fopen cannot ask for that). The calls follow
// std::ifstream's, so a reader can swap one for the other.
#include <cstddef>
#include <filesystem>
#include <ios>

namespace norla {

class InputFile {
  public:
    explicit InputFile(const std::filesystem::path& file);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False once the file could not be opened, a read failed or a read came short (its end).
    explicit operator bool() const { return fd_ >= 0 && !failed_; }
    bool operator!() const { return !static_cast<bool>(*this); }
    // Reads up to `count` bytes; gcount() tells how many came.
    InputFile& read(char* buffer, std::streamsize count);
    std::streamsize gcount() const { return gcount_; }
    // True when the file could not be opened or a read failed (not at its end).
    bool bad() const { return bad_; }

  private:
    int fd_ = -1;
    std::streamsize gcount_ = 0;
    bool failed_ = false;
    bool bad_ = false;
};

}  // namespace norla
