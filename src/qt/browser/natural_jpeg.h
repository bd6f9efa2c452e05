#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>

#include "qt/browser/picture_file.h"

namespace qtui {

// Whether readNaturalJpeg reads this decode: a grey or colour (YCbCr or RGB) JPEG of
// one scan, read at its natural size (what is read, `clip` of the stored picture or all
// of it when empty, is `scaled`). Scaled decodes, CMYK and progressive pictures stay with
// the readers they had.
bool naturalJpeg(const PictureHeader& header, QRect clip, QSize scaled);

// What the reader allocates for the rows it copies the clip's part from (the library's
// own rows aside), for a picture `width` pixels wide: the plan of its decodes counts it
// instead of a decoded copy of the picture, which it does not make.
qint64 naturalJpegRowBytes(std::int64_t width);

// Reads `clip` of the stored picture (all of it when empty) at its natural size, with the
// pixels Qt's reader gives for that clip rect (the same library, the same defaults), but
// decoded straight into Format_RGB32, grey too: only the clip's columns, the rows above
// it skipped and nothing below it read. The image carries the embedded ICC profile as its
// colour space and the density as its dots per metre, as Qt's reader sets them. A file
// cut short inside the clip gives the rows it lacks in mid-grey, as Qt's reader does.
// Progressive pictures are read exactly too. libjpeg's memory, with the image, is held to
// `memoryLimit` bytes (its tables and an embedded profile of up to 4 MiB take a little more).
// False, and no picture, when the file breaks its format's rules or is not the picture `header`
// says. Reads `file` no further than the size it had when opened; blocks on it: picture workers
// only. Never throws.
bool readNaturalJpeg(const PictureFile& file, const PictureHeader& header, QRect clip,
                     qint64 memoryLimit, QImage* out);

}  // namespace qtui
