#include "qt/browser/thumbnail_decode.h"

#include <algorithm>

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
        file.reset();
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
