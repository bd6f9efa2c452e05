#pragma once

// Picture headers built byte by byte, for the parsers' tests and the comparisons with the
// decoders: EXIF structures of any shape, segments, BMP headers of both kinds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, unsigned v, bool little = false);
void put32(Bytes& b, std::uint32_t v, bool little);
Bytes operator+(Bytes a, const Bytes& b);
Bytes bytesOf(const std::string& s);
Bytes cut(Bytes b, std::size_t size);

// A JPEG segment: marker and body, with its length.
Bytes segment(unsigned marker, const Bytes& body);

// One IFD entry; a SHORT value is written in the first two bytes of the value field.
struct ExifEntry {
    unsigned tag, type;
    std::uint32_t count, value;
};
ExifEntry orientationTag(unsigned value, unsigned type = 3, std::uint32_t count = 1);
ExifEntry makeTag();  // a tag of another kind, before the orientation
// An EXIF APP1 body ("Exif\0\0" and the TIFF structure): IFD0 and, when given, IFD1;
// `cutBytes` taken off its end.
Bytes exifBody(const std::vector<ExifEntry>& ifd0, const std::vector<ExifEntry>& ifd1 = {},
               bool little = true, std::size_t cutBytes = 0);
// IFD1's entries for an embedded JPEG thumbnail of `length` bytes put right after an IFD1
// of these three entries (Compression, JPEGInterchangeFormat and its length), behind an
// IFD0 of `ifd0Entries`.
std::vector<ExifEntry> thumbnailTags(std::size_t ifd0Entries, std::uint32_t length,
                                     unsigned compression = 6);
// An XMP APP1 body.
Bytes xmpBody();
// `segments` put right after a JPEG's start-of-image marker.
Bytes afterStart(const Bytes& jpeg, const Bytes& segments);

// A BMP's file header and either the 12-byte OS/2 header (16-bit sides) or the 40-byte
// one (32-bit sides), followed by nothing.
Bytes bmpHeader(bool os2, std::int32_t width, std::int32_t height, unsigned bits = 24,
                std::uint32_t pixelOffset = 0);

}  // namespace testing_support
