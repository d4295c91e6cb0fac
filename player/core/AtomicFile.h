#pragma once
// Whole-file writes that a crash or a second writer can never leave half done: the bytes go to a
// temporary file in the target's folder, are flushed to disk, and only then take the target's name.
// And whole-file reads that report a failure instead of throwing it. Every descriptor opened here
// is close-on-exec, so no engine started meanwhile inherits one.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace norla {

// `whole` is false when the file exists but could not be read to its end (no permission, a folder
// of that name, an I/O error part way); `bytes` then holds what was read before the failure. A
// missing file reads as empty and whole.
struct FileContent {
    std::string bytes;
    bool whole = false;
};
FileContent ReadFileContent(const std::filesystem::path& file);

// Replaces `file` with `bytes` (permissions `mode`). False leaves the old file as it was.
// `beforeCommit` runs once the temporary file is complete; false from it stops the write there,
// as a crash at that moment would.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                         const std::function<bool()>& beforeCommit = {});

// Appends `bytes` to `file`, creating it with permissions `mode` when missing.
bool AppendToFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode);

enum class CreateResult { Created, AlreadyExists, Failed };

// Creates `file` with `bytes` only when no file of that name exists; a concurrent creator either
// wins whole or finds this one's file whole.
CreateResult CreateFileExclusively(const std::filesystem::path& file, std::string_view bytes,
                                   mode_t mode);

// An exclusive advisory lock on `file` (made 0600 when missing) for as long as the object lives,
// so that copies of the program take turns at a read-change-write of a shared file. The lock goes
// with the descriptor: a copy that dies releases it.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Locked() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Creates `folder` (mode 0700) and any missing parents; true when it exists afterwards.
bool EnsurePrivateFolder(const std::filesystem::path& folder);

// Takes the group's and others' permissions from `path` when it is this user's file or folder,
// and from the files directly inside such a folder; links and what they lead to are left alone.
// A missing path is no failure. False when a permission could not be changed.
bool MakeOwnerOnly(const std::filesystem::path& path);

}  // namespace norla
