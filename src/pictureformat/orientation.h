#pragma once

#include <cstdint>

namespace pictureformat {

// A rectangle by its edges (not its pixel centres): x0 <= x < x1, y0 <= y < y1.
struct Edges {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::int64_t width() const { return x1 - x0; }
    std::int64_t height() const { return y1 - y0; }
    bool operator==(const Edges&) const = default;
};

struct Pixel {
    std::int64_t x = 0, y = 0;
    bool operator==(const Pixel&) const = default;
};

// How one picture plane lies on another when the picture is turned or mirrored: each
// coordinate of the result is plus or minus one coordinate of the source, moved back
// into the picture. One of these answers every question about an orientation (the
// sides, a rectangle, a pixel), and its inverse is computed, never written out again.
class PlaneMap {
  public:
    // The map from the picture as stored (width x height) to the picture as shown, for
    // EXIF orientation 1 to 8 (anything else is taken as 1, the picture as stored).
    static PlaneMap fromOrientation(int orientation, std::int64_t width, std::int64_t height);

    PlaneMap inverse() const;
    // The size of the plane mapped onto, and of the plane mapped from.
    std::int64_t width() const { return width_; }
    std::int64_t height() const { return height_; }
    std::int64_t sourceWidth() const { return swaps() ? height_ : width_; }
    std::int64_t sourceHeight() const { return swaps() ? width_ : height_; }
    bool swaps() const { return xx_ == 0; }
    bool identity() const { return xx_ == 1 && yy_ == 1; }

    Edges map(const Edges& r) const;
    Pixel map(const Pixel& p) const;
    // The coefficients: x' = xx*x + xy*y + dx (in edges), y' = yx*x + yy*y + dy.
    int xx() const { return xx_; }
    int xy() const { return xy_; }
    int yx() const { return yx_; }
    int yy() const { return yy_; }
    std::int64_t dx() const { return dx_; }
    std::int64_t dy() const { return dy_; }

    bool operator==(const PlaneMap&) const = default;

  private:
    PlaneMap(int xx, int xy, int yx, int yy, std::int64_t sourceWidth, std::int64_t sourceHeight);
    int xx_ = 1, xy_ = 0, yx_ = 0, yy_ = 1;
    std::int64_t dx_ = 0, dy_ = 0;
    std::int64_t width_ = 0, height_ = 0;
};

}  // namespace pictureformat
