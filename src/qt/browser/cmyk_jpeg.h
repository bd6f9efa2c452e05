#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "qt/browser/picture_file.h"

namespace qtui {

// A CMYK JPEG without Adobe's segment stores its inks plain (0 is no ink). Qt's reader
// takes every CMYK JPEG for one of Adobe's, whose inks are stored inverted, and
// multiplies where it should invert: a loss no later step can undo. Such a picture is
// read here with libjpeg instead.
bool plainCmykJpeg(const PictureHeader& header);

// Reads a picture plainCmykJpeg accepts as Qt's reader reads the others, so that the
// plan made for the decode (its cost included) holds: `clip` of the stored picture (all
// of it when empty) decoded at the JPEG scale the reader would choose for `scaled`, then
// scaled to exactly `scaled`. libjpeg's coefficients and rows are held to `memoryLimit`
// bytes (its tables take a little more). False, and no picture, when the file is cut
// short, breaks its format's rules or is not the picture `header` says. Reads `file` no
// further than the size it had when opened; blocks on it: picture workers only. Never
// throws.
bool readPlainCmykJpeg(const PictureFile& file, const PictureHeader& header, QRect clip,
                       QSize scaled, qint64 memoryLimit, QImage* out);

}  // namespace qtui
