/*
 * Builds the bytes of JPEG segments, EXIF and XMP bodies and BMP headers in memory. Multi-byte
 * numbers go through put16 and put32, which append to the buffer they are given, so the order of
 * the calls is the layout of the result. The offsets are computed from entry counts rather than
 * measured, so exifBody and thumbnailTags must agree on the sizes of the parts.
 */
#include "picture_bytes.h"

namespace testing_support {

void put16(Bytes& b, unsigned v, bool little) {
    if (little) {
        b.push_back(v & 0xFF);
        b.push_back((v >> 8) & 0xFF);
    } else {
        b.push_back((v >> 8) & 0xFF);
        b.push_back(v & 0xFF);
    }
}

void put32(Bytes& b, std::uint32_t v, bool little) {
    if (little) {
        put16(b, v & 0xFFFF, true);
        put16(b, v >> 16, true);
    } else {
        put16(b, v >> 16);
        put16(b, v & 0xFFFF);
    }
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A size beyond the end lengthens the result with zeros.
Bytes cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

Bytes segment(unsigned marker, const Bytes& body) {
    Bytes b{0xFF, static_cast<unsigned char>(marker)};
    // The length counts its own two bytes but not the marker: a 10-byte body gives 12. Only 16
    // bits are written, so a body may hold at most 65533 bytes.
    put16(b, unsigned(body.size() + 2));
    return b + body;
}

ExifEntry orientationTag(unsigned value, unsigned type, std::uint32_t count) {
    return {0x0112, type, count, value};
}

ExifEntry makeTag() {
    return {0x010F, 2, 4, 0x41424300};
}

Bytes exifBody(const std::vector<ExifEntry>& ifd0, const std::vector<ExifEntry>& ifd1, bool little,
               std::size_t cutBytes) {
    Bytes t = bytesOf(little ? "II" : "MM");
    put16(t, 42, little);
    put32(t, 8, little);
    auto ifd = [&](const std::vector<ExifEntry>& entries, std::uint32_t next) {
        put16(t, unsigned(entries.size()), little);
        for (const ExifEntry& e : entries) {
            put16(t, e.tag, little);
            put16(t, e.type, little);
            put32(t, e.count, little);
            if (e.type == 3) {
                put16(t, e.value, little);
                put16(t, 0, little);
            } else {
                put32(t, e.value, little);
            }
        }
        put32(t, next, little);
    };
    // Offsets count from the byte-order mark, not from "Exif". Two IFD0 entries put IFD1 at 8 + 2
    // + 24 + 4 = 38; zero ends the chain.
    ifd(ifd0, ifd1.empty() ? 0 : std::uint32_t(8 + 2 + 12 * ifd0.size() + 4));
    if (!ifd1.empty()) {
        ifd(ifd1, 0);
    }
    Bytes body = bytesOf(std::string("Exif\0\0", 6)) + t;
    // cutBytes must not exceed the body's size, as the subtraction is unsigned.
    body.resize(body.size() - cutBytes);
    return body;
}

std::vector<ExifEntry> thumbnailTags(std::size_t ifd0Entries, std::uint32_t length,
                                     unsigned compression) {
    // One IFD0 entry gives 26 for IFD1's start and 68 for the thumbnail.
    const auto offset = std::uint32_t(8 + 2 + 12 * ifd0Entries + 4 + 2 + 12 * 3 + 4);
    return {{0x0103, 3, 1, compression}, {0x0201, 4, 1, offset}, {0x0202, 4, 1, length}};
}

Bytes xmpBody() {
    // The explicit 29 keeps the closing zero byte, which a plain literal would lose.
    return bytesOf(std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                   "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
}

Bytes afterStart(const Bytes& jpeg, const Bytes& segments) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out = out + segments;
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Bytes bmpHeader(bool os2, std::int32_t width, std::int32_t height, unsigned bits,
                std::uint32_t pixelOffset) {
    Bytes b = bytesOf("BM");
    put32(b, 0, true);
    put32(b, 0, true);
    // The defaults are the 14-byte file header plus 12 or 40.
    put32(b, pixelOffset != 0 ? pixelOffset : (os2 ? 26 : 54), true);
    put32(b, os2 ? 12 : 40, true);
    if (os2) {
        put16(b, std::uint16_t(width), true);
        put16(b, std::uint16_t(height), true);
    } else {
        put32(b, std::uint32_t(width), true);
        put32(b, std::uint32_t(height), true);
    }
    put16(b, 1, true);
    put16(b, bits, true);
    if (!os2) {
        // Fills the 16 bytes written so far up to 40.
        b.insert(b.end(), 24, 0);
    }
    return b;
}

}  // namespace testing_support
