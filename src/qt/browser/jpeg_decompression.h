#pragma once

#include <QtGlobal>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <type_traits>
// After <cstdio>: the library's header needs FILE declared.
#include <jpeglib.h>

#include "qt/browser/picture_file.h"

namespace qtui {

// libjpeg over a picture file, for the readers of this program's own that call the library
// directly. The library reports an error by calling error_exit, which must not return.
// Throwing from it would unwind through the library's C frames, which the system's libjpeg
// is not built to allow (no unwind guarantee, and its state half-updated); so error_exit
// jumps back with longjmp to the step that started the call. A jump skips destructors:
// everything the library works on is the plain structure below, and the steps that can
// jump (the functions of a reader that call setjmp on `failed`, and whatever they call)
// hold no object that has one.

constexpr long long kJpegReadChunk = 64 * 1024;

// What the reader is told past the end of the file as it was when opened.
enum class AtFileEnd {
    // That the picture cannot be read: no picture rather than the grey the library would
    // make up for the rest.
    Fail,
    // An end-of-image marker, as the library recommends and Qt's reader does: the library
    // warns and gives the rows it has no data for in mid-grey.
    EndOfImage,
};

struct JpegDecompression {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf failed;
    jpeg_source_mgr source;
    const PictureFile* file;
    long long offset;  // of the next read
    long long end;     // the size the file had when opened: nothing beyond it is read
    AtFileEnd atEnd;
    JOCTET buffer[kJpegReadChunk];
};
static_assert(std::is_trivially_destructible_v<JpegDecompression>);

// The structure a reader hands to the library's calls through `client_data`: a reader
// with state of its own derives from JpegDecompression and finds it there.
inline JpegDecompression& decompressionOf(j_common_ptr c) {
    return *static_cast<JpegDecompression*>(c->client_data);
}
inline JpegDecompression& decompressionOf(j_decompress_ptr c) {
    return *static_cast<JpegDecompression*>(c->client_data);
}

// Jumps back to the step under way, which answers false.
[[noreturn]] void failJpeg(j_common_ptr c);

// Readies `d` (zeroed, not yet created: jpeg_create_decompress is the first call of a
// reader's first step, under its setjmp) to read `file`: errors jump, warnings stay off
// the terminal, and bytes come from the file, up to the size it had when opened.
void prepareJpeg(JpegDecompression* d, const PictureFile& file, AtFileEnd atEnd);

// The library's memory for `bytes` of coefficients and rows planned, with its tables on
// top, as its max_memory_to_use.
long jpegMemoryLimit(qint64 bytes);

// Frees whatever the library holds; safe on a structure never created.
void releaseJpeg(JpegDecompression* d);

// The deleter of a reader's structure, of whatever type derived from JpegDecompression.
template <class Decompression>
struct DestroyJpeg {
    void operator()(Decompression* d) const {
        releaseJpeg(d);
        delete d;
    }
};

}  // namespace qtui
