/*
 * Opens a path for reading and writing and hands the editor byte access at absolute offsets. Open
 * runs its checks on the descriptor it got, not on the path again, so file type, permission bits
 * and lock all concern the same file. Only after they pass does the caller receive the object,
 * whose lifetime is also that of the lock. Reads and writes share one loop that completes short
 * transfers.
 */
#include "PosixFileOpener.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace avilng {

namespace {

class PosixByteFile : public ByteFile {
public:
    explicit PosixByteFile(int fd) : m_fd(fd) {}
    ~PosixByteFile() override { close(m_fd); }   // also drops the lock
    PosixByteFile(const PosixByteFile&) = delete;
    PosixByteFile& operator=(const PosixByteFile&) = delete;

    bool Size(uint64_t* size) override
    {
        struct stat st;
        if (fstat(m_fd, &st) != 0 || st.st_size < 0)
            return false;
        *size = static_cast<uint64_t>(st.st_size);
        return true;
    }

    bool ReadAt(uint64_t offset, void* buffer, size_t bytes) override
    {
        return Transfer(offset, bytes, [&](size_t done, off_t at) {
            return pread(m_fd, static_cast<char*>(buffer) + done, bytes - done, at);
        });
    }

    bool WriteAt(uint64_t offset, const void* data, size_t bytes) override
    {
        return Transfer(offset, bytes, [&](size_t done, off_t at) {
            return pwrite(m_fd, static_cast<const char*>(data) + done, bytes - done, at);
        });
    }

private:
    // Calls step until all bytes have moved, since pread and pwrite may move fewer than asked. For
    // 100 bytes at offset 40, if the first step moves 60, the second is asked for 40 at offset
    // 100. A false result can come after part of the data has moved.
    template <class Step>
    static bool Transfer(uint64_t offset, size_t bytes, Step step)
    {
        size_t done = 0;
        while (done < bytes) {
            uint64_t at = offset + done;
            // off_t is signed, so a larger offset would turn negative in the cast.
            if (at > static_cast<uint64_t>(INT64_MAX))
                return false;
            ssize_t n = step(done, static_cast<off_t>(at));
            // A signal came before anything moved; the same step is repeated.
            if (n < 0 && errno == EINTR)
                continue;
            // Zero counts as failure too: at the end of the file pread keeps returning 0, and the
            // loop would not end.
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    int m_fd;
};

OpenFailure FromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return OpenFailure::NotFound;
    case EISDIR:
        return OpenFailure::NotAFile;
    case EROFS:
        return OpenFailure::ReadOnly;
    case EACCES:
    case EPERM:
        return OpenFailure::Denied;
    case ETXTBSY:
        return OpenFailure::InUse;
    default:
        return OpenFailure::Other;
    }
}

}  // namespace

OpenFailure PosixFileOpener::Open(std::unique_ptr<ByteFile>* file, std::string* detail)
{
    // O_NONBLOCK: a FIFO or device given by mistake must not hang the open.
    int fd = open(m_path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once, because later library calls may overwrite errno.
        int error = errno;
        *detail = std::strerror(error);
        return FromErrno(error);
    }
    // From here each early return closes the descriptor through owner.
    std::unique_ptr<PosixByteFile> owner(new PosixByteFile(fd));
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *detail = std::strerror(errno);
        return OpenFailure::Other;
    }
    if (!S_ISREG(st.st_mode))
        return OpenFailure::NotAFile;
    // The owner may write anyway (root may write everywhere); a file that
    // nobody is meant to write stays as it is.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return OpenFailure::ReadOnly;
    // LOCK_NB makes a lock held elsewhere fail immediately with EWOULDBLOCK instead of waiting for
    // its holder.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        *detail = std::strerror(error);
        return error == EWOULDBLOCK ? OpenFailure::InUse : OpenFailure::Other;
    }
    *file = std::move(owner);
    return OpenFailure::None;
}

void PosixFileOpener::Pause(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

}  // namespace avilng
