#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <optional>
#include <string>

#include "qt/browser/picture_store.h"

namespace qtui {

// The one rule that turns "this picture, drawn this large, this part of it in sight"
// into a decode request. The view, the first picture decoded while the window is built
// and the image box all ask through it, so that the same picture drawn the same way is
// one key, one cache entry, and never decoded twice.
//
// The target is the drawn size in device pixels. A picture whose target would take more
// than kWholePictureBytes is decoded only in the part in sight, rounded out to the
// kRegionGrid grid with one cell of margin on every side, so that a small scroll needs
// nothing new; a smaller picture is decoded whole (an empty region).

// `logical` units at `ratio` device pixels each, within what a page lays out.
int devicePixels(qreal logical, qreal ratio);
QSize drawnTarget(QSizeF logical, qreal ratio);

// What is in sight of a target, in its device pixels, by its edges (kept apart so that
// the right and bottom edges are the caller's own figures, not a sum rounded again).
struct SeenPart {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The region to decode of `target` when `seen` of it is in sight: empty for a picture
// decoded whole, nothing when a large picture is not in sight at all.
std::optional<QRect> decodeRegion(QSize target, const SeenPart& seen);

// The request for `path` drawn at `target` with `seen` in sight (see decodeRegion).
std::optional<DecodeRequest> decodeRequest(const std::string& path, QSize target,
                                           const SeenPart& seen);

// The part of a picture drawn from the top left corner of a view `view` device pixels
// large: what the first picture and the image box have in sight.
SeenPart seenFromTopLeft(QSize view);

// What of `target` is in sight, rounded out to whole pixels: a part decoded before that
// contains it can be drawn as it is.
QRect partInSight(QSize target, const SeenPart& seen);

// The region to decode of the first picture, drawn at `target` from the top left corner
// of a screen `screen` device pixels large: as decodeRegion, but without the margin. That
// decode is on the way to the window's first paint, where every row read costs, and a
// view that shows a part of the screen's size or less finds what it has in sight in it.
std::optional<QRect> firstPictureRegion(QSize target, QSize screen);

}  // namespace qtui
