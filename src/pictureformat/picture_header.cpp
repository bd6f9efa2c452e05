#include "pictureformat/picture_header.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace pictureformat {

long long MemorySource::readAt(void* buffer, long long length, long long offset) const {
    if (length < 0 || offset < 0) {
        return -1;
    }
    if (static_cast<unsigned long long>(offset) >= size_) {
        return 0;
    }
    const auto n = static_cast<std::size_t>(std::min<unsigned long long>(
        static_cast<unsigned long long>(length), size_ - static_cast<std::size_t>(offset)));
    std::memcpy(buffer, data_ + offset, n);
    return static_cast<long long>(n);
}

namespace {

unsigned be16(const unsigned char* p) {
    return (unsigned(p[0]) << 8) | p[1];
}
unsigned le16(const unsigned char* p) {
    return (unsigned(p[1]) << 8) | p[0];
}
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(be16(p)) << 16) | be16(p + 2);
}

// Reads through a small window of the source, so that walking a header byte by byte
// costs one read of the file per window, not one per byte.
class Cursor {
  public:
    explicit Cursor(const ByteSource& source) : source_(source) {}

    // Exactly `length` bytes from `offset`, or false.
    bool read(void* out, long long length, long long offset) {
        if (length < 0 || offset < 0) {
            return false;
        }
        if (length > static_cast<long long>(window_.size())) {
            return source_.readAt(out, length, offset) == length;
        }
        if (offset < start_ || offset + length > start_ + filled_) {
            long long n =
                source_.readAt(window_.data(), static_cast<long long>(window_.size()), offset);
            start_ = offset;
            filled_ = n < 0 ? 0 : n;
            if (length > filled_) {
                return false;
            }
        }
        std::memcpy(out, window_.data() + (offset - start_), static_cast<std::size_t>(length));
        return true;
    }

  private:
    const ByteSource& source_;
    std::array<unsigned char, 4096> window_{};
    long long start_ = 0;
    long long filled_ = 0;
};

bool isAppOrComment(unsigned marker) {
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

std::optional<PictureHeader> readJpeg(Cursor& in) {
    PictureHeader header;
    header.format = PictureFormat::Jpeg;
    bool sized = false;
    bool oriented = false;
    long long pos = 2;
    long long stray = 0;
    bool scanned = false;
    // Real files have a few dozen segments; the bounds keep a hostile one from looping.
    for (int segment = 0; segment < 4096; ++segment) {
        unsigned char mark[4];
        if (!in.read(mark, 2, pos)) {
            return std::nullopt;
        }
        // What the decoder skips between segments, within reason: stray bytes, fill bytes
        // before a marker, and an escaped FF (FF 00) that belongs to no segment.
        if (mark[0] != 0xFF || mark[1] == 0xFF || mark[1] == 0x00) {
            const long long skip = mark[0] == 0xFF && mark[1] == 0x00 ? 2 : 1;
            if ((stray += skip) > 65536) {
                return std::nullopt;
            }
            pos += skip;
            --segment;
            continue;
        }
        unsigned marker = mark[1];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;  // markers without a length
            continue;
        }
        if (marker == 0xD9) {
            break;  // end of image before any scan
        }
        if (!in.read(mark + 2, 2, pos + 2)) {
            return std::nullopt;
        }
        unsigned length = be16(mark + 2);
        if (length < 2) {
            // An application segment or comment with a length too short to count itself:
            // the decoder reads it as empty and goes on right after the length.
            if (!isAppOrComment(marker)) {
                return std::nullopt;
            }
            pos += 4;
            continue;
        }
        if (marker == 0xDA) {
            // The first scan: every header segment has been seen. A first scan without
            // every component means several scans, which the decoder, as for a
            // progressive picture, holds in full before it writes a pixel.
            unsigned char inScan = 0;
            if (!sized || !in.read(&inScan, 1, pos + 4)) {
                return std::nullopt;
            }
            header.wholeCoefficients =
                header.wholeCoefficients || inScan < header.components.size();
            scanned = true;
            break;
        }
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !sized) {
            // Baseline, extended and progressive, Huffman or arithmetic; the lossless
            // and hierarchical kinds are beyond the decoder.
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2 && marker != 0xC9 &&
                marker != 0xCA) {
                return std::nullopt;
            }
            unsigned char sof[6];
            if (length < 8 || !in.read(sof, 6, pos + 4)) {
                return std::nullopt;
            }
            header.height = be16(sof + 1);
            header.width = be16(sof + 3);
            int count = sof[5];
            if ((count != 1 && count != 3 && count != 4) || length < 8u + 3u * unsigned(count)) {
                return std::nullopt;
            }
            std::array<unsigned char, 12> comps{};
            if (!in.read(comps.data(), 3 * count, pos + 10)) {
                return std::nullopt;
            }
            for (int c = 0; c < count; ++c) {
                int h = comps[std::size_t(3 * c + 1)] >> 4;
                int v = comps[std::size_t(3 * c + 1)] & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4) {
                    return std::nullopt;
                }
                header.components.push_back({h, v});
            }
            header.wholeCoefficients = marker == 0xC2 || marker == 0xCA;
            sized = true;
        } else if (marker == 0xE1 && !oriented && length >= 8) {
            // APP1 holds EXIF or XMP (or anything else): only the first EXIF one counts,
            // wherever it lies among the others.
            std::vector<unsigned char> data(length - 2);
            if (!in.read(data.data(), static_cast<long long>(data.size()), pos + 4)) {
                return std::nullopt;
            }
            if (std::memcmp(data.data(), "Exif\0\0", 6) == 0) {
                header.orientation = exifOrientation(data.data(), data.size());
                const PictureHeader::Range thumb = exifThumbnail(data.data(), data.size());
                if (thumb.length > 0) {
                    // The TIFF data starts after the length and "Exif\0\0".
                    header.exifThumbnail = {pos + 4 + 6 + thumb.offset, thumb.length};
                }
                oriented = true;
            }
        } else if (marker == 0xEE && length >= 14) {
            // APP14: the decoder takes it for Adobe's when its first 12 bytes are there and
            // begin with the name.
            unsigned char adobe[12];
            if (!in.read(adobe, 12, pos + 4)) {
                return std::nullopt;
            }
            if (std::memcmp(adobe, "Adobe", 5) == 0) {
                header.adobeTransform = adobe[11];
            }
        }
        pos += 2 + static_cast<long long>(length);
    }
    // A height of 0 leaves it to a later marker, which the decoder does not read.
    if (!sized || !scanned || header.width == 0 || header.height == 0) {
        return std::nullopt;
    }
    return header;
}

// The first frame's place and size, walking past the colour table and the extensions.
struct GifFrame {
    std::int64_t left = 0, top = 0, width = 0, height = 0;
};
std::optional<GifFrame> firstGifFrame(Cursor& in, unsigned screenFlags) {
    long long pos = 13;
    if ((screenFlags & 0x80) != 0) {
        pos += 3LL << ((screenFlags & 7) + 1);
    }
    // Enough for any extensions a real file puts before its first frame.
    constexpr long long kScanLimit = 1LL << 20;
    while (pos < kScanLimit) {
        unsigned char block = 0;
        if (!in.read(&block, 1, pos)) {
            return std::nullopt;
        }
        if (block == 0x2C) {
            unsigned char d[8];
            if (!in.read(d, 8, pos + 1)) {
                return std::nullopt;
            }
            return GifFrame{le16(d), le16(d + 2), le16(d + 4), le16(d + 6)};
        }
        if (block != 0x21) {
            return std::nullopt;  // the trailer, or not a GIF block at all
        }
        pos += 2;  // the introducer and the label
        for (;;) {
            unsigned char size = 0;
            if (pos >= kScanLimit || !in.read(&size, 1, pos)) {
                return std::nullopt;
            }
            pos += 1 + size;
            if (size == 0) {
                break;
            }
        }
    }
    return std::nullopt;
}

std::optional<PictureHeader> readGif(Cursor& in) {
    unsigned char b[13];
    if (!in.read(b, 13, 0)) {
        return std::nullopt;
    }
    if (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0) {
        return std::nullopt;
    }
    PictureHeader header;
    header.format = PictureFormat::Gif;
    header.width = le16(b + 6);
    header.height = le16(b + 8);
    // A logical screen of no size: the decoder takes the first frame's extent instead,
    // and so does this.
    if (header.width == 0 || header.height == 0) {
        std::optional<GifFrame> frame = firstGifFrame(in, b[10]);
        if (!frame) {
            return std::nullopt;
        }
        if (header.width == 0) {
            header.width = frame->left + frame->width;
        }
        if (header.height == 0) {
            header.height = frame->top + frame->height;
        }
    }
    if (header.width == 0 || header.height == 0) {
        return std::nullopt;
    }
    return header;
}

std::optional<PictureHeader> readBmp(Cursor& in) {
    unsigned char b[34];
    if (!in.read(b, 18, 0) || b[0] != 'B' || b[1] != 'M') {
        return std::nullopt;
    }
    std::uint32_t infoSize = le32(b + 14);
    PictureHeader header;
    header.format = PictureFormat::Bmp;
    unsigned planes = 0;
    std::uint32_t compression = 0;
    std::int64_t height = 0;
    // Both header kinds store signed sides: the 12-byte one in 16 bits, the others in 32.
    if (infoSize == 12) {
        if (!in.read(b + 18, 8, 18)) {
            return std::nullopt;
        }
        header.width = static_cast<std::int16_t>(le16(b + 18));
        height = static_cast<std::int16_t>(le16(b + 20));
        planes = le16(b + 22);
        header.bitsPerPixel = static_cast<int>(le16(b + 24));
    } else if (infoSize >= 40 && infoSize <= 124) {
        if (!in.read(b + 18, 16, 18)) {
            return std::nullopt;
        }
        header.width = static_cast<std::int32_t>(le32(b + 18));
        height = static_cast<std::int32_t>(le32(b + 22));
        planes = le16(b + 26);
        header.bitsPerPixel = static_cast<int>(le16(b + 28));
        compression = le32(b + 30);
    } else {
        return std::nullopt;
    }
    // A negative height is a picture stored from the top row down.
    header.topDown = height < 0;
    header.height = height < 0 ? -height : height;
    int bits = header.bitsPerPixel;
    bool known = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Uncompressed, run-length for 4 and 8 bits, bit fields for 16 and 32.
    bool decodable = compression == 0 || (compression == 1 && bits == 8) ||
                     (compression == 2 && bits == 4) ||
                     (compression == 3 && (bits == 16 || bits == 32));
    if (!known || !decodable || planes != 1 || header.width <= 0 || header.height <= 0 ||
        header.height > INT32_MAX) {
        return std::nullopt;
    }
    return header;
}

std::optional<PictureHeader> readPng(Cursor& in) {
    unsigned char b[24];
    if (!in.read(b, 24, 0) || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0 || be32(b + 8) != 13 ||
        std::memcmp(b + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    PictureHeader header;
    header.format = PictureFormat::Png;
    header.width = be32(b + 16);
    header.height = be32(b + 20);
    if (header.width == 0 || header.height == 0 || header.width > INT32_MAX ||
        header.height > INT32_MAX) {
        return std::nullopt;
    }
    return header;
}

}  // namespace

int exifOrientation(const unsigned char* data, std::size_t size) {
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) {
        return 1;
    }
    const unsigned char* tiff = data + 6;
    const std::size_t n = size - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!little && !big) {
        return 1;
    }
    auto u16 = [&](std::size_t at) { return little ? le16(tiff + at) : be16(tiff + at); };
    auto u32 = [&](std::size_t at) { return little ? le32(tiff + at) : be32(tiff + at); };
    if (u16(2) != 42) {
        return 1;
    }
    // IFD0 describes the picture itself; IFD1, the thumbnail, says nothing about it.
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > n) {
        return 1;
    }
    const unsigned count = u16(static_cast<std::size_t>(ifd));
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t entry = ifd + 2 + 12ULL * i;
        if (entry + 12 > n) {
            break;  // an entry cut short states nothing
        }
        const auto at = static_cast<std::size_t>(entry);
        if (u16(at) != 0x0112) {
            continue;
        }
        // One SHORT, as the standard defines the tag; any other shape is not believed.
        if (u16(at + 2) != 3 || u32(at + 4) != 1) {
            return 1;
        }
        const unsigned v = u16(at + 8);
        return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
    return 1;
}

PictureHeader::Range exifThumbnail(const unsigned char* data, std::size_t size) {
    const PictureHeader::Range none;
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) {
        return none;
    }
    const unsigned char* tiff = data + 6;
    const std::uint64_t n = size - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!little && !big) {
        return none;
    }
    auto u16 = [&](std::uint64_t at) {
        const auto p = tiff + static_cast<std::size_t>(at);
        return little ? le16(p) : be16(p);
    };
    auto u32 = [&](std::uint64_t at) {
        const auto p = tiff + static_cast<std::size_t>(at);
        return little ? le32(p) : be32(p);
    };
    if (u16(2) != 42) {
        return none;
    }
    const std::uint64_t ifd0 = u32(4);
    if (ifd0 < 8 || ifd0 + 2 > n) {
        return none;
    }
    // IFD1 follows IFD0's entries: its offset is the word after them.
    const std::uint64_t next = ifd0 + 2 + 12ULL * u16(ifd0);
    if (next + 4 > n) {
        return none;
    }
    const std::uint64_t ifd1 = u32(next);
    if (ifd1 < 8 || ifd1 + 2 > n) {
        return none;
    }
    // One LONG each, as the standard defines them (a SHORT, which some writers use for a
    // small value, reads the same); anything else is not believed.
    auto value = [&](std::uint64_t at, std::uint64_t* out) {
        const unsigned type = u16(at + 2);
        if (u32(at + 4) != 1 || (type != 3 && type != 4)) {
            return false;
        }
        *out = type == 3 ? u16(at + 8) : u32(at + 8);
        return true;
    };
    std::uint64_t offset = 0, length = 0;
    bool hasOffset = false, hasLength = false;
    const unsigned count = u16(ifd1);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint64_t entry = ifd1 + 2 + 12ULL * i;
        if (entry + 12 > n) {
            break;  // an entry cut short states nothing
        }
        const unsigned tag = u16(entry);
        std::uint64_t v = 0;
        if (tag == 0x0103) {
            // Compression: 6 is JPEG; a thumbnail of raw strips is not what is wanted.
            if (!value(entry, &v) || v != 6) {
                return none;
            }
        } else if (tag == 0x0201) {
            if (hasOffset || !value(entry, &offset)) {
                return none;
            }
            hasOffset = true;
        } else if (tag == 0x0202) {
            if (hasLength || !value(entry, &length)) {
                return none;
            }
            hasLength = true;
        }
    }
    // Inside the TIFF data, past its header, and of a believable size: at least the start
    // and the end of a JPEG.
    if (!hasOffset || !hasLength || offset < 8 || length < 4 ||
        length > static_cast<std::uint64_t>(kMaxExifThumbnailBytes) || offset > n ||
        length > n - offset) {
        return none;
    }
    return {static_cast<std::int64_t>(offset), static_cast<std::int64_t>(length)};
}

std::optional<PictureHeader> readHeader(const ByteSource& source) {
    Cursor in(source);
    unsigned char magic[2];
    if (!in.read(magic, 2, 0)) {
        return std::nullopt;
    }
    if (magic[0] == 0xFF && magic[1] == 0xD8) {
        return readJpeg(in);
    }
    if (magic[0] == 'G' && magic[1] == 'I') {
        return readGif(in);
    }
    if (magic[0] == 'B' && magic[1] == 'M') {
        return readBmp(in);
    }
    if (magic[0] == 0x89 && magic[1] == 'P') {
        return readPng(in);
    }
    return std::nullopt;
}

}  // namespace pictureformat
