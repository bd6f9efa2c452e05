/*
 * Opens regular files and reads them at given offsets, keeping the descriptor for the object's
 * life. The identity is taken from the descriptor that later reads use, so both speak of the same
 * file. A descriptor has one owner at a time, and -1 marks an object that has handed its own on.
 */
#include "qt/browser/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qt/browser/picture_workers.h"

namespace qtui {

namespace {

using SystemCall = PictureWorkers::SystemCall;

std::int64_t nanoseconds(const struct timespec& t) {
    // Keeps the fraction, so times within one second still differ: 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.mtimeNs = nanoseconds(st.st_mtim);
    id.ctimeNs = nanoseconds(st.st_ctim);
    return id;
}

}  // namespace

std::optional<PictureFile> PictureFile::open(const std::string& path) {
    if (!plausiblePath(path)) {
        return std::nullopt;
    }
    struct stat st {};
    int rc;
    {
        SystemCall call;
        rc = ::stat(path.c_str(), &st);
    }
    if (rc != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    int fd;
    {
        SystemCall call;
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) {
        return std::nullopt;
    }
    {
        SystemCall call;
        // Overwrites what stat found by path, which may name another file by now.
        rc = ::fstat(fd, &st);
    }
    if (rc != 0 || !S_ISREG(st.st_mode)) {
        SystemCall call;
        ::close(fd);
        return std::nullopt;
    }
    return PictureFile(fd, identityOf(st));
}

PictureFile::PictureFile(PictureFile&& other) noexcept
    : fd_(other.fd_), identity_(other.identity_) {
    // Otherwise both destructors would close the same descriptor number.
    other.fd_ = -1;
}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept {
    // A self-move would close the descriptor and then lose it.
    if (this != &other) {
        if (fd_ >= 0) {
            SystemCall call;
            ::close(fd_);
        }
        fd_ = other.fd_;
        identity_ = other.identity_;
        other.fd_ = -1;
    }
    return *this;
}

PictureFile::~PictureFile() {
    if (fd_ >= 0) {
        SystemCall call;
        ::close(fd_);
    }
}

long long PictureFile::readAt(void* buffer, long long length, long long offset) const {
    if (fd_ < 0 || length < 0 || offset < 0) {
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    long long done = 0;
    while (done < length) {
        ssize_t n;
        {
            SystemCall call;
            // One call may bring less than asked: with 100 bytes wanted from offset 40, a first
            // answer of 60 leads to asking for 40 from offset 100.
            n = ::pread(fd_, out + done, static_cast<std::size_t>(length - done),
                        static_cast<off_t>(offset + done));
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Bytes already read are not reported once a later call fails.
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

}  // namespace qtui
