#include "pictureformat/orientation.h"

#include <algorithm>

namespace pictureformat {

PlaneMap::PlaneMap(int xx, int xy, int yx, int yy, std::int64_t sourceWidth,
                   std::int64_t sourceHeight)
    : xx_(xx), xy_(xy), yx_(yx), yy_(yy) {
    // A negative coefficient turns the coordinate around; the side it came from moves it
    // back into the picture.
    dx_ = (xx < 0 ? sourceWidth : 0) + (xy < 0 ? sourceHeight : 0);
    dy_ = (yx < 0 ? sourceWidth : 0) + (yy < 0 ? sourceHeight : 0);
    width_ = xx != 0 ? sourceWidth : sourceHeight;
    height_ = xx != 0 ? sourceHeight : sourceWidth;
}

PlaneMap PlaneMap::fromOrientation(int orientation, std::int64_t width, std::int64_t height) {
    // Where the stored picture's first row and first column end up, as EXIF names them.
    switch (orientation) {
        case 2:  // mirrored left to right
            return PlaneMap(-1, 0, 0, 1, width, height);
        case 3:  // turned half a turn
            return PlaneMap(-1, 0, 0, -1, width, height);
        case 4:  // mirrored top to bottom
            return PlaneMap(1, 0, 0, -1, width, height);
        case 5:  // mirrored along the main diagonal
            return PlaneMap(0, 1, 1, 0, width, height);
        case 6:  // turned a quarter clockwise
            return PlaneMap(0, -1, 1, 0, width, height);
        case 7:  // mirrored along the other diagonal
            return PlaneMap(0, -1, -1, 0, width, height);
        case 8:  // turned a quarter anticlockwise
            return PlaneMap(0, 1, -1, 0, width, height);
        default:
            return PlaneMap(1, 0, 0, 1, width, height);
    }
}

PlaneMap PlaneMap::inverse() const {
    // A signed permutation: its inverse is its transpose, on the plane it maps onto.
    return PlaneMap(xx_, yx_, xy_, yy_, width_, height_);
}

Edges PlaneMap::map(const Edges& r) const {
    const std::int64_t ax = xx_ * r.x0 + xy_ * r.y0 + dx_;
    const std::int64_t ay = yx_ * r.x0 + yy_ * r.y0 + dy_;
    const std::int64_t bx = xx_ * r.x1 + xy_ * r.y1 + dx_;
    const std::int64_t by = yx_ * r.x1 + yy_ * r.y1 + dy_;
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

Pixel PlaneMap::map(const Pixel& p) const {
    const Edges e = map(Edges{p.x, p.y, p.x + 1, p.y + 1});
    return {e.x0, e.y0};
}

}  // namespace pictureformat
