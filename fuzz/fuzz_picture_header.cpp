// The header parsers on any bytes: a header read is within its format's bounds, its
// orientation one of the eight, its embedded thumbnail a bounded range inside the file,
// the orientation map a bijection undone by its inverse,
// and the reading bounded whatever the input.

#include <climits>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "pictureformat/orientation.h"
#include "pictureformat/picture_header.h"

using namespace pictureformat;

namespace {

class CountingSource : public ByteSource {
  public:
    CountingSource(const std::uint8_t* data, std::size_t size) : memory_(data, size) {}
    long long readAt(void* buffer, long long length, long long offset) const override {
        ++reads;
        bytes += length > 0 ? length : 0;
        return memory_.readAt(buffer, length, offset);
    }
    mutable long long reads = 0;
    mutable long long bytes = 0;

  private:
    MemorySource memory_;
};

std::int64_t largestSide(PictureFormat format) {
    switch (format) {
        case PictureFormat::Jpeg:
            return 0xFFFF;
        case PictureFormat::Gif:
            return 2 * 0xFFFF;  // a frame's place and size on a screen of no size
        default:
            return INT32_MAX;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CountingSource in(data, size);
    const std::optional<PictureHeader> h = readHeader(in);
    // A header is at most a few thousand segments of windows, and one EXIF segment.
    FUZZ_CHECK(in.reads <= 4096 * 3 + 65536 + 1024);
    if (h) {
        FUZZ_CHECK(h->width >= 1 && h->width <= largestSide(h->format));
        FUZZ_CHECK(h->height >= 1 && h->height <= largestSide(h->format));
        FUZZ_CHECK(h->orientation >= 1 && h->orientation <= 8);
        FUZZ_CHECK(h->format == PictureFormat::Jpeg || h->orientation == 1);
        FUZZ_CHECK(h->format == PictureFormat::Bmp || !h->topDown);
        FUZZ_CHECK(h->format != PictureFormat::Jpeg ||
                   (!h->components.empty() && h->components.size() <= 4));
        FUZZ_CHECK(h->adobeTransform >= -1 && h->adobeTransform <= 255);
        FUZZ_CHECK(h->format == PictureFormat::Jpeg || !h->adobe());
        const PictureHeader::Range t = h->exifThumbnail;
        FUZZ_CHECK(t.length == 0 ||
                   (h->format == PictureFormat::Jpeg && t.length >= 4 &&
                    t.length <= kMaxExifThumbnailBytes && t.offset >= 2 &&
                    static_cast<std::uint64_t>(t.offset) < size &&
                    static_cast<std::uint64_t>(t.length) <= size - std::size_t(t.offset)));
        FUZZ_CHECK(t.length != 0 || t.offset == 0);

        const PlaneMap m = PlaneMap::fromOrientation(h->orientation, h->width, h->height);
        FUZZ_CHECK(m.width() == h->shownWidth() && m.height() == h->shownHeight());
        FUZZ_CHECK(m.inverse().inverse() == m);
        const PlaneMap back = m.inverse();
        const Pixel corners[] = {
            {0, 0}, {h->width - 1, 0}, {0, h->height - 1}, {h->width - 1, h->height - 1}};
        for (const Pixel& p : corners) {
            const Pixel q = m.map(p);
            FUZZ_CHECK(q.x >= 0 && q.x < m.width() && q.y >= 0 && q.y < m.height());
            FUZZ_CHECK(back.map(q) == p);
        }
        const Edges all{0, 0, h->width, h->height};
        FUZZ_CHECK(m.map(all) == (Edges{0, 0, m.width(), m.height()}));
    }
    // The EXIF reading alone, on the same bytes as a segment's body.
    const int o = exifOrientation(data, size);
    FUZZ_CHECK(o >= 1 && o <= 8);
    const PictureHeader::Range r = exifThumbnail(data, size);
    FUZZ_CHECK(r.length == 0 ||
               (r.offset >= 8 && r.length >= 4 && r.length <= kMaxExifThumbnailBytes &&
                static_cast<std::uint64_t>(r.offset) + std::uint64_t(r.length) + 6 <= size));
    FUZZ_CHECK(r.length != 0 || r.offset == 0);
    return 0;
}
