/*
 * Wraps POSIX calls for files that must never be seen half-written. It reads a file whole and
 * tells a missing file from a failed read, replaces a file through a flushed temporary file and
 * rename, creates one exclusively through link, and appends. It also holds an exclusive flock for
 * an object's lifetime, tightens permissions to the owner and creates private folders. Every
 * descriptor is opened close-on-exec and owned by UniqueFd, which closes it on every return path.
 */
#include "player/core/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace norla {
namespace {

// Owns one descriptor, -1 meaning none; Close reports close's own result, since a write error can
// surface there, and Release hands the descriptor on so the destructor leaves it open.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    bool Close() {
        if (fd_ < 0)
            return true;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    // write may take fewer bytes than offered, so the rest is retried; an interrupted call is
    // repeated, and any other error returns false with part of the bytes written.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A complete, flushed temporary file beside `file`; its path is empty on failure.
std::string WriteTempFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    // mkostemp replaces the six X's; keeping the temporary file in the target's folder keeps the
    // later rename or link on one file system.
    std::string temp = file.string() + ".tmp-XXXXXX";
    // Close-on-exec from the start: an engine started meanwhile must not inherit it.
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return {};
    // The mode is set before writing because mkostemp creates the file as 0600; fsync comes before
    // the rename so the new name never points at unflushed data.
    const bool ok = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), bytes) &&
                    ::fsync(fd.Get()) == 0 && fd.Close();
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

// Makes a rename or link inside the folder durable.
void SyncFolder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

}  // namespace

FileContent ReadFileContent(const std::filesystem::path& file) {
    FileContent content;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // A missing file, or a missing folder on its path, counts as whole empty content; any
        // other open error leaves whole false.
        content.whole = errno == ENOENT || errno == ENOTDIR;
        return content;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return content;
        }
        if (got == 0)
            break;
        content.bytes.append(buffer, static_cast<size_t>(got));
    }
    content.whole = true;
    return content;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                         const std::function<bool()>& beforeCommit) {
    const std::string temp = WriteTempFile(file, bytes, mode);
    if (temp.empty())
        return false;
    // beforeCommit runs once the temporary file is complete; returning false leaves `file` as it
    // was.
    if (beforeCommit && !beforeCommit())
        return false;
    // rename replaces the name in one step, so readers see either the old content or the new,
    // never a mix.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(file);
    return true;
}

bool AppendToFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    // O_APPEND puts every write at the current end; `mode` applies only when the file is created,
    // and nothing is flushed to disk.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode));
    return fd.Get() >= 0 && WriteAll(fd.Get(), bytes) && fd.Close();
}

CreateResult CreateFileExclusively(const std::filesystem::path& file, std::string_view bytes,
                                   mode_t mode) {
    const std::string temp = WriteTempFile(file, bytes, mode);
    if (temp.empty())
        return CreateResult::Failed;
    // link() never replaces an existing name, unlike rename().
    const int rc = ::link(temp.c_str(), file.c_str());
    // errno is saved before unlink can overwrite it; the temporary name goes either way, and on
    // success the data stays under `file`.
    const int error = errno;
    ::unlink(temp.c_str());
    if (rc != 0)
        return error == EEXIST ? CreateResult::AlreadyExists : CreateResult::Failed;
    SyncFolder(file);
    return CreateResult::Created;
}

FileLock::FileLock(const std::filesystem::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        return;
    int rc = 0;
    // Blocks until the exclusive lock is granted and retries when a signal interrupts; only a
    // granted lock keeps the descriptor, otherwise UniqueFd closes it.
    while ((rc = ::flock(fd.Get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc == 0)
        fd_ = fd.Release();
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
}

namespace {

// Opened without following a link, so that the mode changed is the one that was checked.
bool MakeOwnerOnlyAt(int folderFd, const char* name, bool intoFolder) {
    // O_NONBLOCK keeps a FIFO from blocking the open; a vanished entry or a symbolic link (ELOOP)
    // is skipped as success.
    UniqueFd fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno == ENOENT || errno == ELOOP;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return false;
    const bool folder = S_ISDIR(info.st_mode);
    // Anything but a regular file or folder, or an entry owned by another user, is left alone and
    // counts as done.
    if ((!folder && !S_ISREG(info.st_mode)) || info.st_uid != ::geteuid())
        return true;
    // Owner bits stay and all others go, so 0755 becomes 0700 and 0644 becomes 0600; no call is
    // made when group and other bits are already clear.
    bool ok = (info.st_mode & 077) == 0 || ::fchmod(fd.Get(), info.st_mode & 0700) == 0;
    if (!folder || !intoFolder)
        return ok;
    DIR* entries = ::fdopendir(fd.Release());
    if (entries == nullptr)
        return false;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..")
            ok = MakeOwnerOnlyAt(::dirfd(entries), entry->d_name, false) && ok;
    }
    ::closedir(entries);
    return ok;
}

}  // namespace

bool MakeOwnerOnly(const std::filesystem::path& path) {
    return MakeOwnerOnlyAt(AT_FDCWD, path.c_str(), true);
}

bool EnsurePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, error);
    // Only the last folder is made 0700, less any umask bits, and an existing folder keeps its
    // mode. Parents get default modes and their errors are ignored. EEXIST from a concurrent
    // creation is settled by the check below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return std::filesystem::is_directory(folder, error);
}

}  // namespace norla
