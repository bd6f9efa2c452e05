#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

enum class PictureFormat { Jpeg, Gif, Bmp };

// A picture's header as the file states it, checked only for being well formed: sizes
// may still be anything the format can write.
struct PictureHeader {
    PictureFormat format = PictureFormat::Jpeg;
    std::int64_t width = 0;  // as stored, before the orientation
    std::int64_t height = 0;
    int orientation = 1;  // EXIF orientation, 1 to 8; 5 to 8 turn the picture sideways
    // JPEG: the decoder holds the whole picture's coefficients before it writes a pixel
    // (a progressive picture, or one of several scans).
    bool wholeCoefficients = false;
    struct Sampling {
        int h = 1;
        int v = 1;
    };
    std::vector<Sampling> components;  // JPEG
    int bitsPerPixel = 0;              // BMP

    bool sideways() const { return orientation >= 5; }
    std::int64_t shownWidth() const { return sideways() ? height : width; }
    std::int64_t shownHeight() const { return sideways() ? width : height; }
};

// Whether a path can name a file at all: absolute, without a NUL byte, within the
// system's limits for a path and for each name in it.
bool plausiblePath(const std::string& path);

// A regular file open for reading. Nothing else is ever opened: a fifo, a device or a
// folder is refused before opening (by stat) and again on the opened descriptor (by
// fstat), so a file swapped for a fifo in between cannot block either; the opening
// itself never waits for a writer (O_NONBLOCK). Every call may block on a mount that
// stopped answering, so this runs on picture workers only.
class PictureFile {
  public:
    static std::optional<PictureFile> open(const std::string& path);
    PictureFile(PictureFile&& other) noexcept;
    PictureFile& operator=(PictureFile&& other) noexcept;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    ~PictureFile();

    const FileIdentity& identity() const { return identity_; }
    // Up to `length` bytes from `offset`; fewer at the end of the file, -1 on failure.
    long long readAt(void* buffer, long long length, long long offset) const;

  private:
    PictureFile(int fd, const FileIdentity& identity) : fd_(fd), identity_(identity) {}
    int fd_ = -1;
    FileIdentity identity_;
};

// The header of a JPEG, GIF or BMP file; nothing for anything else, or a header that is
// cut short or breaks its format's rules, or a kind of JPEG the decoder cannot read.
std::optional<PictureHeader> readHeader(const PictureFile& file);

}  // namespace qtui
