#include "qt/browser/jpeg_decompression.h"

#include <algorithm>
#include <limits>
// After <cstdio>, through the header above.
#include <jerror.h>

namespace qtui {

namespace {

constexpr qint64 kLibraryTables = 1024 * 1024;

void quiet(j_common_ptr) {}  // warnings stay off the terminal; the picture says enough

void nothing(j_decompress_ptr) {}

// The next chunk of the file, or -1. The read is C++ that could throw; it is over, its
// frames gone, before the caller may jump.
long long readChunk(JpegDecompression& d) noexcept {
    try {
        return d.file->readAt(d.buffer, std::min(kJpegReadChunk, d.end - d.offset), d.offset);
    } catch (...) {
        return -1;
    }
}

boolean fill(j_decompress_ptr c) {
    JpegDecompression& d = decompressionOf(c);
    const long long n = d.offset < d.end ? readChunk(d) : 0;
    if (n <= 0) {
        // Cut short (or shorter than it said), or unreadable.
        if (d.atEnd == AtFileEnd::Fail) {
            c->err->msg_code = JERR_INPUT_EOF;
            failJpeg(reinterpret_cast<j_common_ptr>(c));
        }
        WARNMS(c, JWRN_JPEG_EOF);
        d.buffer[0] = 0xFF;
        d.buffer[1] = JPEG_EOI;
        d.source.next_input_byte = d.buffer;
        d.source.bytes_in_buffer = 2;
        return TRUE;
    }
    d.offset += n;
    d.source.next_input_byte = d.buffer;
    d.source.bytes_in_buffer = static_cast<std::size_t>(n);
    return TRUE;
}

void skip(j_decompress_ptr c, long count) {
    JpegDecompression& d = decompressionOf(c);
    if (count <= 0) {
        return;
    }
    const auto bytes = static_cast<unsigned long>(count);
    if (bytes <= d.source.bytes_in_buffer) {
        d.source.next_input_byte += bytes;
        d.source.bytes_in_buffer -= bytes;
        return;
    }
    // Past what is read: the next read starts there (and ends the picture when that lies
    // beyond the file).
    const unsigned long beyond = bytes - d.source.bytes_in_buffer;
    const auto left = static_cast<unsigned long long>(std::max(0LL, d.end - d.offset));
    d.offset = beyond >= left ? d.end : d.offset + static_cast<long long>(beyond);
    d.source.bytes_in_buffer = 0;
}

}  // namespace

void failJpeg(j_common_ptr c) {
    std::longjmp(decompressionOf(c).failed, 1);
}

void prepareJpeg(JpegDecompression* d, const PictureFile& file, AtFileEnd atEnd) {
    d->info.err = jpeg_std_error(&d->errors);
    d->errors.error_exit = failJpeg;
    d->errors.output_message = quiet;
    d->info.client_data = d;
    d->source.init_source = nothing;
    d->source.fill_input_buffer = fill;
    d->source.skip_input_data = skip;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = nothing;
    d->file = &file;
    d->offset = 0;
    d->end = file.identity().size;
    d->atEnd = atEnd;
}

long jpegMemoryLimit(qint64 bytes) {
    return long(std::clamp<qint64>(bytes, 0, std::numeric_limits<long>::max() - kLibraryTables) +
                kLibraryTables);
}

void releaseJpeg(JpegDecompression* d) {
    if (setjmp(d->failed) != 0) {
        return;
    }
    jpeg_destroy_decompress(&d->info);  // safe on a structure never created
}

}  // namespace qtui
