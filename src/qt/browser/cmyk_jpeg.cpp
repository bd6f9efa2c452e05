#include "qt/browser/cmyk_jpeg.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "qt/browser/jpeg_decompression.h"

namespace qtui {

namespace {

// What is asked of the library: the stored picture's sides and the scale.
struct Request {
    JDIMENSION width, height;
    unsigned num, denom;
    long memoryLimit;
};

// The header up to the output size. Only the header the parsers read is believed: a
// file the library reads otherwise is refused.
bool start(JpegDecompression* d, const Request* r) {
    if (setjmp(d->failed) != 0) {
        return false;
    }
    jpeg_create_decompress(&d->info);
    d->info.src = &d->source;
    d->info.mem->max_memory_to_use = r->memoryLimit;
    if (jpeg_read_header(&d->info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    if (d->info.image_width != r->width || d->info.image_height != r->height ||
        d->info.num_components != 4 || d->info.jpeg_color_space != JCS_CMYK ||
        d->info.saw_Adobe_marker) {
        return false;
    }
    d->info.out_color_space = JCS_CMYK;
    d->info.scale_num = r->num;
    d->info.scale_denom = r->denom;
    jpeg_calc_output_dimensions(&d->info);
    return d->info.output_components == 4;
}

// The part of the output wanted, and where its pixels go.
struct Rows {
    int x, y, width, height;
    uchar* bits;
    qsizetype stride;
};

// Ink on white: each ink takes its share of the light the others leave.
inline int light(int ink, int black) {
    return ((255 - ink) * (255 - black) + 127) / 255;
}

// Called from readRows only; holds nothing a jump could skip.
bool decodeRows(JpegDecompression* d, const Rows* r) {
    jpeg_start_decompress(&d->info);
    JSAMPARRAY row = (*d->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d->info),
                                                  JPOOL_IMAGE, d->info.output_width * 4, 1);
    while (d->info.output_scanline < d->info.output_height) {
        const int y = int(d->info.output_scanline) - r->y;
        if (y >= r->height) {
            break;  // the rows below the part are never decoded
        }
        if (jpeg_read_scanlines(&d->info, row, 1) != 1) {
            return false;
        }
        if (y < 0) {
            continue;
        }
        const JSAMPLE* in = row[0] + std::size_t(r->x) * 4;
        auto* out = reinterpret_cast<QRgb*>(r->bits + qsizetype(y) * r->stride);
        for (int x = 0; x < r->width; ++x, in += 4) {
            out[x] = qRgb(light(in[0], in[3]), light(in[1], in[3]), light(in[2], in[3]));
        }
    }
    return true;
}

bool readRows(JpegDecompression* d, const Rows* r) {
    if (setjmp(d->failed) != 0) {
        return false;
    }
    return decodeRows(d, r);
}

// The scale Qt's JPEG reader chooses, which the plan's cost follows: with no clip the
// eighth just above the size asked for; with one, the largest power-of-two reduction that
// keeps the clip on its grid.
void chooseScale(QSize stored, QRect clip, QSize scaled, Request* r) {
    r->num = 1;
    r->denom = 1;
    if (scaled == (clip.isEmpty() ? stored : clip.size())) {
        return;  // the reader is given no size then, and decodes at full scale
    }
    if (clip.isEmpty()) {
        const double f = std::min(double(stored.width()) / scaled.width(),
                                  double(stored.height()) / scaled.height());
        r->num = unsigned(std::clamp(int(std::ceil(8.0 / f)), 1, 8));
        r->denom = 8;
        return;
    }
    int denom = std::min(clip.width() / scaled.width(), clip.height() / scaled.height());
    denom = denom >= 8 ? 8 : denom >= 4 ? 4 : denom >= 2 ? 2 : 1;
    while (denom > 1 && (clip.x() % denom != 0 || clip.y() % denom != 0 ||
                         clip.width() % denom != 0 || clip.height() % denom != 0)) {
        denom /= 2;
    }
    r->denom = unsigned(denom);
}

}  // namespace

bool plainCmykJpeg(const PictureHeader& header) {
    return header.format == PictureFormat::Jpeg && header.components.size() == 4 && !header.adobe();
}

bool readPlainCmykJpeg(const PictureFile& file, const PictureHeader& header, QRect clip,
                       QSize scaled, qint64 memoryLimit, QImage* out) {
    try {
        *out = QImage();
        if (!plainCmykJpeg(header) || scaled.isEmpty() || header.width < 1 || header.height < 1 ||
            header.width > 65535 || header.height > 65535) {
            return false;
        }
        const QSize stored(int(header.width), int(header.height));
        if (!clip.isEmpty() && !QRect(QPoint(), stored).contains(clip)) {
            return false;
        }
        Request request{};
        request.width = JDIMENSION(header.width);
        request.height = JDIMENSION(header.height);
        // The plan counts the library's coefficients and rows; its tables come on top.
        request.memoryLimit = jpegMemoryLimit(memoryLimit);
        chooseScale(stored, clip, scaled, &request);

        std::unique_ptr<JpegDecompression, DestroyJpeg<JpegDecompression>> d(
            new JpegDecompression{});
        // Cut short, it is no picture rather than the grey the library would make up.
        prepareJpeg(d.get(), file, AtFileEnd::Fail);
        if (!start(d.get(), &request)) {
            return false;
        }

        // The part of the output the clip covers, as the reader cuts it.
        const QRect output(0, 0, int(d->info.output_width), int(d->info.output_height));
        QRect part = output;
        if (!clip.isEmpty()) {
            const int denom = int(request.denom);
            part = QRect(clip.x() / denom, clip.y() / denom, clip.width() / denom,
                         clip.height() / denom)
                       .intersected(output);
        }
        if (part.isEmpty()) {
            return false;
        }
        QImage image(part.size(), QImage::Format_RGB32);
        if (image.isNull()) {
            return false;
        }
        const Rows rows{part.x(),      part.y(),     part.width(),
                        part.height(), image.bits(), image.bytesPerLine()};
        if (!readRows(d.get(), &rows)) {
            return false;
        }
        d.reset();  // the library's memory goes before the scaled copy is made
        if (image.size() != scaled) {
            image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (image.isNull()) {
            return false;
        }
        *out = std::move(image);
        return true;
    } catch (...) {
        *out = QImage();
        return false;
    }
}

}  // namespace qtui
