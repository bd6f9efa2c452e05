/*
 * Turns a drawn size and the edges of what is in sight into the region to decode. Sizes are first
 * rounded to a target in device pixels; decodeRegion then chooses between the whole picture, a
 * padded part and nothing, and both decodeRequest and firstPictureRegion build on that choice. The
 * functions share no state.
 */
#include "qt/browser/decode_sizing.h"

#include <algorithm>
#include <cmath>

namespace qtui {

int devicePixels(qreal logical, qreal ratio) {
    // The lower bound of 1 keeps a target from being empty: 0.3 units at ratio 1 round to 0 and
    // become 1.
    return int(std::clamp<qreal>(std::lround(logical * ratio), 1, qreal(kMaxPictureSide)));
}

QSize drawnTarget(QSizeF logical, qreal ratio) {
    return QSize(devicePixels(logical.width(), ratio), devicePixels(logical.height(), ratio));
}

std::optional<QRect> decodeRegion(QSize target, const SeenPart& seen) {
    // The 64-bit factor comes first so that the product of two large sides cannot overflow int.
    // Tested before sight, so a small picture is asked for even when out of view.
    if (4LL * target.width() * target.height() <= kWholePictureBytes) {
        return QRect();
    }
    // Written as negated comparisons so that a NaN edge is refused too.
    if (!(seen.right > seen.left) || !(seen.bottom > seen.top)) {
        return std::nullopt;
    }
    // An edge at 2.5 cells goes down to 1 and up to 4, so the margin is at least one full cell.
    auto down = [](double v) { return int(std::floor(v / kRegionGrid) - 1) * kRegionGrid; };
    auto up = [](double v) { return int(std::ceil(v / kRegionGrid) + 1) * kRegionGrid; };
    const QRect region = QRect(QPoint(down(seen.left), down(seen.top)),
                               QPoint(up(seen.right) - 1, up(seen.bottom) - 1))
                             .intersected(QRect(QPoint(), target));
    if (region.isEmpty()) {
        return std::nullopt;  // in sight only beyond the picture's own edges
    }
    return region;
}

std::optional<DecodeRequest> decodeRequest(const std::string& path, QSize target,
                                           const SeenPart& seen) {
    std::optional<QRect> region = decodeRegion(target, seen);
    if (!region) {
        return std::nullopt;
    }
    return DecodeRequest{path, target, *region};
}

SeenPart seenFromTopLeft(QSize view) {
    return SeenPart{0, 0, double(std::max(1, view.width())), double(std::max(1, view.height()))};
}

QRect partInSight(QSize target, const SeenPart& seen) {
    if (!(seen.right > seen.left) || !(seen.bottom > seen.top)) {
        return QRect();
    }
    // Clamped before the conversion: a view far past a picture's edge must not overflow.
    auto clamp = [](double v, int high) { return std::clamp(v, 0.0, double(high)); };
    const int left = int(std::floor(clamp(seen.left, target.width())));
    const int top = int(std::floor(clamp(seen.top, target.height())));
    const int right = int(std::ceil(clamp(seen.right, target.width())));
    const int bottom = int(std::ceil(clamp(seen.bottom, target.height())));
    // QRect's corner is inclusive, hence the -1: edges 10.2 and 20.5 give pixels 10 to 20.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
        .intersected(QRect(QPoint(), target));
}

std::optional<QRect> firstPictureRegion(QSize target, QSize screen) {
    std::optional<QRect> padded = decodeRegion(target, seenFromTopLeft(screen));
    // Nothing and the empty region (decoded whole) pass through unchanged; only a partial region
    // is replaced by the exact one.
    if (!padded || padded->isEmpty()) {
        return padded;
    }
    const QRect exact = partInSight(target, seenFromTopLeft(screen));
    if (exact.isEmpty()) {
        return std::nullopt;
    }
    return exact;
}

}  // namespace qtui
