#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pictureformat {

// The formats whose headers are read. Which one a file holds is decided by its content,
// never by its name.
enum class PictureFormat { Jpeg, Gif, Bmp, Png };

// Where a header is read from: a file, or bytes in memory.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to `length` bytes from `offset`; fewer at the end, -1 on failure.
    virtual long long readAt(void* buffer, long long length, long long offset) const = 0;
};

class MemorySource : public ByteSource {
  public:
    MemorySource(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    long long readAt(void* buffer, long long length, long long offset) const override;

  private:
    const unsigned char* data_;
    std::size_t size_;
};

// A picture's header as the file states it, checked only for being well formed: sizes
// may still be anything the format can write.
struct PictureHeader {
    PictureFormat format = PictureFormat::Jpeg;
    std::int64_t width = 0;  // as stored, before the orientation
    std::int64_t height = 0;
    // EXIF orientation, 1 to 8; 5 to 8 turn the picture sideways. The decoder is told
    // nothing else: this is the one answer the box, the pixels and every part follow.
    int orientation = 1;
    // JPEG: the decoder holds the whole picture's coefficients before it writes a pixel
    // (a progressive picture, or one of several scans).
    bool wholeCoefficients = false;
    struct Sampling {
        int h = 1;
        int v = 1;
    };
    std::vector<Sampling> components;  // JPEG: one per component of the frame
    // JPEG: the transform byte of the Adobe APP14 segment (0 none, 1 YCbCr, 2 YCCK), or -1
    // without one. Its presence is what says a CMYK picture's inks are stored inverted, as
    // Photoshop writes them; without it they are plain (0 is no ink). As the decoder
    // reads it: the last such segment before the first scan counts.
    int adobeTransform = -1;
    // JPEG: the small picture the camera stored in IFD1 of the EXIF segment, as a range of
    // the file's bytes that lies inside that segment; length 0 when there is none that can
    // be believed. Nothing here says it is a sound JPEG: its bytes are decoded as hostile.
    struct Range {
        std::int64_t offset = 0;
        std::int64_t length = 0;
    };
    Range exifThumbnail;
    int bitsPerPixel = 0;  // BMP
    bool topDown = false;  // BMP: rows stored from the top

    bool adobe() const { return adobeTransform >= 0; }
    bool sideways() const { return orientation >= 5; }
    std::int64_t shownWidth() const { return sideways() ? height : width; }
    std::int64_t shownHeight() const { return sideways() ? width : height; }
};

// The header of a JPEG, GIF, BMP or PNG; nothing for anything else, or a header that is
// cut short or breaks its format's rules, or a kind of picture the decoder cannot read.
// Reads a bounded number of bytes whatever the input.
std::optional<PictureHeader> readHeader(const ByteSource& in);

// The orientation an EXIF segment's body ("Exif\0\0" and the TIFF structure) states in
// its first IFD: 1 when it states none that can be believed.
int exifOrientation(const unsigned char* data, std::size_t size);

// The most bytes an embedded thumbnail is believed to take: a JPEG of a few hundred
// pixels a side is well under it, and the whole EXIF segment cannot exceed 64 KiB anyway.
constexpr std::int64_t kMaxExifThumbnailBytes = 65533;

// The embedded thumbnail an EXIF segment's body states in its IFD1 (JPEGInterchangeFormat
// and its length, with Compression 6 when the tag is there), as a range of the TIFF data
// (the body after "Exif\0\0"): length 0 when it states none that lies wholly inside.
PictureHeader::Range exifThumbnail(const unsigned char* data, std::size_t size);

}  // namespace pictureformat
