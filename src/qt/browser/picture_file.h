#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browserview/file_url.h"
#include "pictureformat/picture_header.h"

namespace qtui {

// What tells one file from another, and a file from itself after it changed: a file
// replaced by another of the same size still differs in inode or change time.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The headers are read by the plain C++ parsers; what they decide is the one answer the
// layer acts on.
using browserview::plausiblePath;
using pictureformat::PictureFormat;
using pictureformat::PictureHeader;
using pictureformat::readHeader;

// A regular file open for reading. Nothing else is ever opened: a fifo, a device or a
// folder is refused before opening (by stat) and again on the opened descriptor (by
// fstat), so a file swapped for a fifo in between cannot block either; the opening
// itself never waits for a writer (O_NONBLOCK). Every call may block on a mount that
// stopped answering, so this runs on picture workers only.
class PictureFile : public pictureformat::ByteSource {
  public:
    static std::optional<PictureFile> open(const std::string& path);
    PictureFile(PictureFile&& other) noexcept;
    PictureFile& operator=(PictureFile&& other) noexcept;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile() override;

    const FileIdentity& identity() const { return identity_; }
    // Up to `length` bytes from `offset`; fewer at the end of the file, -1 on failure.
    long long readAt(void* buffer, long long length, long long offset) const override;

  private:
    PictureFile(int fd, const FileIdentity& identity) : fd_(fd), identity_(identity) {}
    int fd_ = -1;
    FileIdentity identity_;
};

}  // namespace qtui
