// The one rule that sizes decode requests: the view, the first picture and the image box
// must name the same picture drawn the same way with the same key, or the cache misses
// and the picture is decoded twice.
#include "qt/browser/decode_sizing.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QSize>
#include <optional>

namespace {

using qtui::decodeRegion;
using qtui::kRegionGrid;
using qtui::SeenPart;

TEST(DecodeSizing, DrawnSizeInDevicePixelsStaysWithinWhatAPageLaysOut) {
    struct Case {
        QSizeF logical;
        qreal ratio;
        QSize target;
    };
    const Case cases[] = {
        {{640, 480}, 1.0, {640, 480}},
        {{640, 480}, 2.0, {1280, 960}},
        {{100.4, 100.6}, 1.0, {100, 101}},
        {{0.2, 0.2}, 1.0, {1, 1}},  // never an empty target
        {{3e6, 10}, 1.0, {int(qtui::kMaxPictureSide), 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qtui::drawnTarget(c.logical, c.ratio), c.target)
            << c.logical.width() << "x" << c.logical.height() << " @" << c.ratio;
    }
}

TEST(DecodeSizing, SmallPicturesWholeLargeOnesInThePartInSightRoundedOutWithAMargin) {
    // 2,896 × 2,896 at four bytes a pixel is just within kWholePictureBytes; one more
    // column is not.
    const QSize whole(2896, 2896);
    ASSERT_LE(4LL * whole.width() * whole.height(), qtui::kWholePictureBytes);
    EXPECT_EQ(decodeRegion(whole, {0, 0, 1, 1}), QRect());
    EXPECT_EQ(decodeRegion(whole, {}), QRect()) << "a picture decoded whole needs no sight";

    const QSize large(8000, 6000);
    struct Case {
        SeenPart seen;
        std::optional<QRect> region;
    };
    const Case cases[] = {
        // The top left corner of a 1920 × 1080 view: one cell beyond on the right and
        // below, nothing before the picture's own edge.
        {{0, 0, 1920, 1080}, QRect(0, 0, 2304, 1536)},
        // Inside, off the grid: one cell before and after.
        {{1000, 700, 1100, 800}, QRect(512, 256, 1024, 1024)},
        // On the grid's lines exactly: a margin still.
        {{1024, 1024, 1280, 1280}, QRect(768, 768, 768, 768)},
        // Up to the far corner: cut at the picture.
        {{7900, 5900, 8000, 6000}, QRect(7424, 5632, 576, 368)},
        // Nothing in sight: nothing to decode (never the whole of it).
        {{100, 100, 100, 400}, std::nullopt},
        {{100, 400, 300, 100}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeRegion(large, c.seen), c.region)
            << c.seen.left << "," << c.seen.top << " - " << c.seen.right << "," << c.seen.bottom;
    }
    for (const Case& c : cases) {
        if (c.region) {
            EXPECT_EQ(c.region->x() % kRegionGrid, 0);
            EXPECT_EQ(c.region->y() % kRegionGrid, 0);
        }
    }
}

TEST(DecodeSizing, TheFirstPictureIsDecodedInWhatTheScreenShowsAndCoversAnyViewUpToIt) {
    // A view showing a large picture at its natural size, scrolled to the top left, sees
    // its own viewport; the first picture is decoded for the screen, without the margin a
    // view's own region has (every row read is on the way to the first paint). Any view
    // up to the screen's size finds all it has in sight in that part.
    const QSize target = qtui::drawnTarget(QSizeF(9000, 7000), 1.0);
    const QSize screen(1920, 1200);
    const std::optional<QRect> first = qtui::firstPictureRegion(target, screen);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, QRect(0, 0, 1920, 1200));
    for (QSize viewport : {QSize(1920, 1200), QSize(1280, 800), QSize(300, 200)}) {
        const QRect inSight = qtui::partInSight(target, qtui::seenFromTopLeft(viewport));
        EXPECT_EQ(inSight, QRect(QPoint(), viewport));
        EXPECT_TRUE(first->contains(inSight)) << viewport.width() << "x" << viewport.height();
    }
    // A screen larger than the picture: what there is of it. A picture small enough to be
    // decoded whole is decoded whole, as a view would.
    EXPECT_EQ(qtui::firstPictureRegion(QSize(9000, 1000), QSize(10000, 1200)),
              QRect(0, 0, 9000, 1000));
    EXPECT_EQ(qtui::firstPictureRegion(QSize(640, 480), screen), QRect());
    // Fractions of pixels in sight are rounded out, and nothing past the edges counts.
    EXPECT_EQ(qtui::partInSight(target, {10.5, 20.25, 100.5, 200.75}),
              QRect(QPoint(10, 20), QPoint(100, 200)));
    EXPECT_EQ(qtui::partInSight(target, {8900, -50, 1e12, 30}),
              QRect(QPoint(8900, 0), QPoint(8999, 29)));
    EXPECT_TRUE(qtui::partInSight(target, {100, 100, 100, 400}).isEmpty());
}

}  // namespace
