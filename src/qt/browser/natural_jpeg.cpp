#include "qt/browser/natural_jpeg.h"

#include <QColorSpace>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qt/browser/jpeg_decompression.h"

namespace qtui {

namespace {

// The ICC chunks kept at most. A profile is a few kilobytes, a large printer's a few
// megabytes; a file whose APP2 segments add up to more is shown untagged, rather than
// having the library hold every one of up to thousands of 64 KiB segments.
constexpr qint64 kProfileBytes = 4 * 1024 * 1024;

// Rows asked of the library at a time: an iMCU row of the usual samplings.
constexpr int kRowsPerRead = 16;

struct Decompression : JpegDecompression {
    qint64 profileRoom;  // the bytes of ICC chunks that may still be kept
};

Decompression& of(j_decompress_ptr c) {
    return static_cast<Decompression&>(decompressionOf(c));
}

// The next byte of the segment being read. The source never suspends: it fills or jumps.
unsigned nextByte(j_decompress_ptr c) {
    jpeg_source_mgr* s = c->src;
    if (s->bytes_in_buffer == 0) {
        (*s->fill_input_buffer)(c);
    }
    --s->bytes_in_buffer;
    return *s->next_input_byte++;
}

void readBytes(j_decompress_ptr c, JOCTET* to, std::size_t count) {
    jpeg_source_mgr* s = c->src;
    while (count > 0) {
        if (s->bytes_in_buffer == 0) {
            (*s->fill_input_buffer)(c);
        }
        const std::size_t n = std::min(count, s->bytes_in_buffer);
        std::memcpy(to, s->next_input_byte, n);
        s->next_input_byte += n;
        s->bytes_in_buffer -= n;
        to += n;
        count -= n;
    }
}

constexpr JOCTET kIccSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};

// An APP2 segment. An ICC chunk is kept as the library keeps a saved marker, at the end of
// the decoder's marker list, so that jpeg_read_icc_profile puts the chunks together by its
// own rules; jpeg_save_markers would keep every APP2 segment, without bound. Any other
// segment, or a chunk beyond the room left, is skipped.
boolean readApp2(j_decompress_ptr c) {
    Decompression& d = of(c);
    unsigned length = nextByte(c) << 8;
    length |= nextByte(c);
    if (length < 2) {
        return TRUE;  // too short to count itself: read as empty, as the library does
    }
    length -= 2;
    if (length < sizeof kIccSignature + 2 || length > d.profileRoom) {
        (*c->src->skip_input_data)(c, long(length));
        return TRUE;
    }
    JOCTET signature[sizeof kIccSignature];
    readBytes(c, signature, sizeof signature);
    if (std::memcmp(signature, kIccSignature, sizeof signature) != 0) {
        (*c->src->skip_input_data)(c, long(length - sizeof signature));
        return TRUE;
    }
    auto* chunk = static_cast<jpeg_saved_marker_ptr>((*c->mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE, sizeof(jpeg_marker_struct) + length));
    chunk->next = nullptr;
    chunk->marker = JPEG_APP0 + 2;
    chunk->original_length = length;
    chunk->data_length = length;
    chunk->data = reinterpret_cast<JOCTET*>(chunk + 1);
    std::memcpy(chunk->data, signature, sizeof signature);
    readBytes(c, chunk->data + sizeof signature, length - sizeof signature);
    d.profileRoom -= length;
    jpeg_saved_marker_ptr* last = &c->marker_list;
    while (*last != nullptr) {
        last = &(*last)->next;
    }
    *last = chunk;
    return TRUE;
}

// What the parsers said of the picture, and the library's memory.
struct Stored {
    JDIMENSION width, height;
    int components;
    long memoryLimit;
};

// The profile jpeg_read_icc_profile allocated (with malloc), or none.
struct Profile {
    JOCTET* data;
    unsigned length;
};

// The header. Only the header the parsers read is believed: a file the library reads
// otherwise is refused.
bool start(Decompression* d, const Stored* s, Profile* profile) {
    if (setjmp(d->failed) != 0) {
        return false;
    }
    jpeg_create_decompress(&d->info);
    d->info.src = &d->source;
    d->info.mem->max_memory_to_use = s->memoryLimit;
    jpeg_set_marker_processor(&d->info, JPEG_APP0 + 2, readApp2);
    if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    const J_COLOR_SPACE space = d->info.jpeg_color_space;
    if (d->info.image_width != s->width || d->info.image_height != s->height ||
        d->info.num_components != s->components ||
        !(s->components == 1 ? space == JCS_GRAYSCALE : space == JCS_YCbCr || space == JCS_RGB)) {
        return false;
    }
    // Blue, green, red and a byte of padding: in memory, a QRgb of Format_RGB32.
    d->info.out_color_space = JCS_EXT_BGRX;
    // The last call that can jump: the profile, once allocated, is the caller's to free.
    if (!jpeg_read_icc_profile(&d->info, &profile->data, &profile->length)) {
        profile->data = nullptr;
        profile->length = 0;
    }
    return true;
}

// The columns and rows of the stored picture to decode; the columns are widened to what
// the library decodes.
struct Window {
    JDIMENSION x, width;  // asked for, then what the library gives
    JDIMENSION top;
    JSAMPARRAY rows;  // the library's rows to copy the clip's part from, when it is wider
};

// The clip's columns and first row. The rows above are skipped: the entropy decoder
// passes over them, nothing else works on them.
bool begin(Decompression* d, Window* w, JDIMENSION clipX, JDIMENSION clipWidth) {
    if (setjmp(d->failed) != 0) {
        return false;
    }
    jpeg_start_decompress(&d->info);
    if (d->info.output_components != 4 || d->info.output_width != d->info.image_width ||
        d->info.output_height != d->info.image_height) {
        return false;
    }
    if (w->width < d->info.output_width) {
        jpeg_crop_scanline(&d->info, &w->x, &w->width);
    }
    if (w->top > 0 && jpeg_skip_scanlines(&d->info, w->top) != w->top) {
        return false;
    }
    w->rows = nullptr;
    if (w->x != clipX || w->width != clipWidth) {
        w->rows = (*d->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d->info),
                                               JPOOL_IMAGE, w->width * 4, kRowsPerRead);
    }
    return true;
}

// Where the clip's rows go.
struct Rows {
    const Window* window;
    JDIMENSION x, width, height;  // of the clip, x from the window's left edge
    uchar* bits;
    qsizetype stride;
};

// The clip's rows, then the decoder stops: the file below the clip is never read.
bool readRows(Decompression* d, const Rows* r) {
    if (setjmp(d->failed) != 0) {
        return false;
    }
    JSAMPROW rows[kRowsPerRead];
    const JSAMPARRAY buffer = r->window->rows;
    JDIMENSION done = 0;
    while (done < r->height) {
        const JDIMENSION want = std::min<JDIMENSION>(kRowsPerRead, r->height - done);
        for (JDIMENSION i = 0; i < want; ++i) {
            rows[i] = buffer != nullptr ? buffer[i] : r->bits + qsizetype(done + i) * r->stride;
        }
        const JDIMENSION got = jpeg_read_scanlines(&d->info, rows, want);
        if (got == 0) {
            return false;
        }
        if (buffer != nullptr) {
            for (JDIMENSION i = 0; i < got; ++i) {
                std::memcpy(r->bits + qsizetype(done + i) * r->stride,
                            buffer[i] + std::size_t(r->x) * 4, std::size_t(r->width) * 4);
            }
        }
        done += got;
    }
    jpeg_abort_decompress(&d->info);
    return true;
}

struct FreeProfile {
    void operator()(JOCTET* p) const { std::free(p); }
};

// Dots per metre from the JFIF density, as Qt's reader sets them.
void setDensity(const jpeg_decompress_struct& info, QImage* image) {
    if (info.density_unit == 1) {  // dots per inch
        image->setDotsPerMeterX(int(100. * info.X_density / 2.54));
        image->setDotsPerMeterY(int(100. * info.Y_density / 2.54));
    } else if (info.density_unit == 2) {  // dots per centimetre
        image->setDotsPerMeterX(int(100. * info.X_density));
        image->setDotsPerMeterY(int(100. * info.Y_density));
    }
}

}  // namespace

qint64 naturalJpegRowBytes(std::int64_t width) {
    return qint64(width) * 4 * kRowsPerRead;
}

// A progressive picture is read to its end, and held whole, before its first row whichever
// reader reads it; decoding only the clip's columns after that gains a few per cent
// (bench_natural_jpeg), so it stays with Qt's reader.
bool naturalJpeg(const PictureHeader& header, QRect clip, QSize scaled) {
    const QSize read = clip.isEmpty() ? QSize(int(header.width), int(header.height)) : clip.size();
    return header.format == PictureFormat::Jpeg &&
           (header.components.size() == 1 || header.components.size() == 3) &&
           !header.wholeCoefficients && scaled == read;
}

bool readNaturalJpeg(const PictureFile& file, const PictureHeader& header, QRect clip,
                     qint64 memoryLimit, QImage* out) {
    try {
        *out = QImage();
        if (header.format != PictureFormat::Jpeg || header.width < 1 || header.height < 1 ||
            header.width > 65535 || header.height > 65535 ||
            (header.components.size() != 1 && header.components.size() != 3)) {
            return false;
        }
        const QRect stored(0, 0, int(header.width), int(header.height));
        if (clip.isEmpty()) {
            clip = stored;
        } else if (!stored.contains(clip)) {
            return false;
        }
        const qint64 imageBytes = qint64(clip.width()) * clip.height() * 4;
        if (imageBytes > memoryLimit) {
            return false;
        }
        std::unique_ptr<Decompression, DestroyJpeg<Decompression>> d(new Decompression{});
        // Cut short, the rows that are there and mid-grey for the rest, as Qt's reader
        // shows such a file.
        prepareJpeg(d.get(), file, AtFileEnd::EndOfImage);
        d->profileRoom = kProfileBytes;
        const Stored s{JDIMENSION(header.width), JDIMENSION(header.height),
                       int(header.components.size()),
                       jpegMemoryLimit(memoryLimit - imageBytes + kProfileBytes)};
        Profile profile{nullptr, 0};
        const bool started = start(d.get(), &s, &profile);
        const std::unique_ptr<JOCTET, FreeProfile> profileData(profile.data);
        if (!started) {
            return false;
        }

        // What the clip's columns are computed from beyond them. Chroma stored at a lower
        // horizontal resolution is upsampled from its neighbours on either side; a picture
        // whose scans stop short (a progressive one cut short) is smoothed from the blocks
        // up to two away. At the edge of a crop the library has no neighbours and repeats
        // the edge, so a crop that does not reach the picture's edge takes that much more on
        // either side (the library widens it to whole blocks), and the clip's columns come
        // out as they do in whole rows.
        int widest = 1;
        for (const PictureHeader::Sampling& c : header.components) {
            widest = std::max(widest, c.h);
        }
        const bool subsampled =
            std::any_of(header.components.begin(), header.components.end(),
                        [&](const PictureHeader::Sampling& c) { return c.h != widest; });
        const int margin = header.wholeCoefficients ? 2 * 8 * widest : subsampled ? 1 : 0;
        const int left = std::max(0, clip.x() - margin);
        const int right = std::min(stored.width(), clip.x() + clip.width() + margin);
        Window window{JDIMENSION(left), JDIMENSION(right - left), JDIMENSION(clip.y()), nullptr};

        QImage image(clip.size(), QImage::Format_RGB32);
        if (image.isNull() ||
            !begin(d.get(), &window, JDIMENSION(clip.x()), JDIMENSION(clip.width()))) {
            return false;
        }
        if (window.x > JDIMENSION(clip.x()) ||
            window.x + window.width < JDIMENSION(clip.x() + clip.width())) {
            return false;  // the library would not give the clip's columns
        }
        const Rows rows{&window,
                        JDIMENSION(clip.x()) - window.x,
                        JDIMENSION(clip.width()),
                        JDIMENSION(clip.height()),
                        image.bits(),
                        image.bytesPerLine()};
        if (!readRows(d.get(), &rows)) {
            return false;
        }
        setDensity(d->info, &image);
        d.reset();  // the library's memory goes before the profile is read
        if (profileData) {
            const QColorSpace space = QColorSpace::fromIccProfile(QByteArray::fromRawData(
                reinterpret_cast<const char*>(profileData.get()), qsizetype(profile.length)));
            if (space.isValid()) {
                image.setColorSpace(space);
            }
        }
        *out = std::move(image);
        return true;
    } catch (...) {
        *out = QImage();
        return false;
    }
}

}  // namespace qtui
