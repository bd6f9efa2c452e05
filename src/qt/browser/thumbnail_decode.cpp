#include "qt/browser/thumbnail_decode.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "qt/browser/picture_file.h"
#include "qt/browser/thumbnail_cache.h"
#include "qt/browser/thumbnail_paths.h"

namespace qtui {

namespace {

// The folders written back (normal and large): the sizes a strip draws at any scale the
// desktop offers.
constexpr int kWrittenFolders = 2;

QImage toDrawn(const QImage& image, QSize target) {
    QImage out = image.size() == target
                     ? image
                     : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (out.format() != QImage::Format_RGB32 &&
        out.format() != QImage::Format_ARGB32_Premultiplied) {
        out = out.convertToFormat(out.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_RGB32);
    }
    return out;
}

// How far an embedded thumbnail's proportion may stray from the picture's: the rounding
// of a small picture's sides, and no more. A camera that stores 160 x 120 for a 3:2 photo
// has put black bars in it, which must not be drawn as the picture.
constexpr double kProportionSlack = 0.03;

// The thumbnail the camera embedded in the picture's EXIF segment, at the drawn size and
// turned as the picture is, when it is a sound JPEG of the picture's proportion that
// covers the drawing without enlarging, decoded within `allowed` bytes; null otherwise.
QImage embeddedThumbnail(const PictureFile& file, const PictureSource& source, QSize target,
                         qint64 allowed) {
    const PictureHeader& h = source.header;
    const PictureHeader::Range range = h.exifThumbnail;
    if (h.format != PictureFormat::Jpeg || range.length <= 0 ||
        range.length > pictureformat::kMaxExifThumbnailBytes || range.length > allowed) {
        return QImage();
    }
    QByteArray bytes(qsizetype(range.length), Qt::Uninitialized);
    if (file.readAt(bytes.data(), range.length, range.offset) != range.length) {
        return QImage();
    }
    // Its own header, read as any file's is, says what decoding it costs before a pixel is.
    pictureformat::MemorySource memory(bytes.constData(), std::size_t(bytes.size()));
    std::optional<PictureHeader> small = readHeader(memory);
    if (!small || small->format != PictureFormat::Jpeg) {
        return QImage();
    }
    const double stored = double(h.width) / double(h.height);
    const double its = double(small->width) / double(small->height);
    if (std::abs(its - stored) > kProportionSlack * stored) {
        return QImage();
    }
    // Its own EXIF, if any, is not the picture's: the picture's orientation turns it.
    small->orientation = h.orientation;
    small->exifThumbnail = {};
    PictureSource embedded;
    embedded.header = *small;
    embedded.shown = QSize(int(small->shownWidth()), int(small->shownHeight()));
    if (embedded.shown.width() < target.width() || embedded.shown.height() < target.height()) {
        return QImage();
    }
    // Read at the drawn size straight away, as any JPEG is: the decoder scales it down by
    // eighths, so a hostile one claiming huge sides costs what its plan says, or nothing.
    const DecodePlan plan = planDecode(embedded, {std::string(), target, QRect()});
    if (!plan.possible || plan.cost + range.length > allowed) {
        return QImage();
    }
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "jpeg");
    reader.setAutoTransform(false);
    if (plan.scaled != QSize(int(small->width), int(small->height))) {
        reader.setScaledSize(plan.scaled);
    }
    QImage image;
    if (!reader.read(&image) || image.size() != plan.scaled) {
        return QImage();
    }
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    image = orientedImage(std::move(image), h.orientation);
    return image.isNull() ? QImage() : toDrawn(image, target);
}

}  // namespace

std::optional<ThumbnailJob> thumbnailJob(const DecodeRequest& request,
                                         const PictureSource& source) {
    const QSize t = request.target;
    const QSize n = source.shown;
    // An animated GIF keeps its frames, and a picture drawn at its size or larger is
    // decoded at its size anyway.
    if (!request.region.isEmpty() || source.header.format == PictureFormat::Gif || t.isEmpty() ||
        n.isEmpty() || (n.width() <= t.width() && n.height() <= t.height())) {
        return std::nullopt;
    }
    const int first = thumbnailFolderFor(std::max(t.width(), t.height()));
    for (int i = std::max(first, 0); first >= 0 && i < kWrittenFolders; ++i) {
        const ThumbnailExtent e = thumbnailExtent(n.width(), n.height(), kThumbnailFolders[i].edge);
        const bool covers = e.width >= t.width() && e.height >= t.height();
        if (covers || QSize(e.width, e.height) == n) {
            ThumbnailJob job;
            job.decode = {request.path, QSize(e.width, e.height), QRect()};
            const DecodePlan plan = planDecode(source, job.decode);
            if (!plan.possible) {
                return std::nullopt;
            }
            job.cost = plan.cost + 4LL * t.width() * t.height();
            return job;
        }
    }
    return std::nullopt;  // a panorama no written folder covers: decoded as any picture
}

Decoded decodeThumbnail(const DecodeRequest& request, const PictureSource& source,
                        const ThumbnailJob& job, qint64 allowed, std::function<void()>* writeBack) {
    *writeBack = nullptr;
    try {
        std::optional<PictureFile> file = PictureFile::open(request.path);
        if (!file || !(file->identity() == source.identity)) {
            return decodePicture(request, allowed);
        }
        const ThumbnailCache cache = ThumbnailCache::desktop();
        const ThumbnailCache::Found found =
            cache.lookup(request.path, source.identity, request.target);
        if (found.kind != ThumbnailCache::Found::Kind::None) {
            Decoded answer;
            answer.source = source;
            if (found.kind == ThumbnailCache::Found::Kind::Picture) {
                answer.image = toDrawn(found.image, request.target);
                answer.covers = QRectF(QPointF(0, 0), QSizeF(request.target));
            }
            return answer;
        }
        // The camera's own small picture, read from the file already open (the one whose
        // header was read), spares decoding the large one. It is not written back: the
        // cache's thumbnails are made from the picture, for every program that reads them.
        QImage embedded = embeddedThumbnail(*file, source, request.target, allowed);
        file.reset();
        if (!embedded.isNull()) {
            Decoded answer;
            answer.source = source;
            answer.image = std::move(embedded);
            answer.covers = QRectF(QPointF(0, 0), QSizeF(request.target));
            return answer;
        }
        Decoded decoded = decodePicture(job.decode, allowed);
        if (!decoded.source || !(decoded.source->identity == source.identity)) {
            decoded.image = QImage();  // changed meanwhile: the view reads it anew
            return decoded;
        }
        const std::string path = request.path;
        const FileIdentity identity = source.identity;
        if (!decoded.image.isNull()) {
            const QImage picture = decoded.image;
            const PictureFormat format = decoded.source->header.format;
            const QSize natural = decoded.source->shown;
            *writeBack = [cache, path, identity, format, natural, picture] {
                cache.store(path, identity, format, natural, picture);
            };
            decoded.image = toDrawn(decoded.image, request.target);
            decoded.covers = QRectF(QPointF(0, 0), QSizeF(request.target));
        } else {
            const DecodePlan plan = planDecode(*decoded.source, job.decode);
            if (plan.possible && plan.cost <= allowed) {
                // The decoder had the room and the file, and found no picture in it.
                *writeBack = [cache, path, identity] { cache.storeFailure(path, identity); };
            }
        }
        return decoded;
    } catch (...) {
        *writeBack = nullptr;
        return Decoded();
    }
}

}  // namespace qtui
