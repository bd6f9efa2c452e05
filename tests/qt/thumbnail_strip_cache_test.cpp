// The strip of the whole program and the desktop's thumbnail cache: thumbnails found
// there, or embedded by the camera, are drawn without decoding, what the strip decodes is written
// back for the file manager, and a cache that cannot be written leaves the strip as it was.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCryptographicHash>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/form1.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/picture_file.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/thumbnail_cache.h"
#include "qt/browser/thumbnail_paths.h"
#include "qt_test_support.h"
#include "support/picture_bytes.h"

namespace {

namespace fs = std::filesystem;

const std::vector<QColor> kColours = {QColor(220, 30, 30), QColor(30, 190, 40), QColor(30, 60, 220),
                                      QColor(230, 200, 20)};
// What another program's thumbnails show, unlike any picture.
const QColor kCachedColour(250, 250, 250);

// Where a colour covers a whole thumbnail's middle in the shot.
bool showsThumbnail(const QImage& shot, const QColor& colour) {
    auto near = [&](int x, int y) { return qt_test::near(shot.pixelColor(x, y), colour, 39); };
    for (int y = 10; y + 10 < shot.height(); y += 2) {
        for (int x = 10; x + 10 < shot.width(); x += 2) {
            if (near(x, y) && near(x - 8, y - 8) && near(x + 8, y + 8)) {
                return true;
            }
        }
    }
    return false;
}

class ThumbnailStripCacheTest : public qt_test::ProgramTest<> {
  protected:
    void SetUp() override {
        for (std::size_t i = 0; i < kColours.size(); ++i) {
            QImage image(600, 400, QImage::Format_RGB32);
            image.fill(kColours[i]);
            ASSERT_TRUE(image.save(QString::fromStdString(path(int(i) + 1)), "JPG", 95));
        }
        cacheHome = dir.path() + "/cache";
        fs::create_directory(cacheHome);
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome));
    }
    void TearDown() override {
        qt_test::ProgramTest<>::TearDown();
        qtui::waitForPictureWorkers();
        qunsetenv("XDG_CACHE_HOME");
    }

    std::string path(int position) const {
        return dir.path() + "/foto" + std::to_string(position) + ".jpg";
    }
    qtui::FileIdentity identity(int position) const {
        return qtui::PictureFile::open(path(position))->identity();
    }

    void startAndShowTheStrip() {
        form1 = std::make_unique<quadrivo::Form1>(p.platform);
        form1->start(path(1));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form1->showList.ShowTot() == static_cast<long long>(kColours.size()); },
            5000));
        form1->menuThumb_Click();
    }

    // The strip painted with the show's page, every thumbnail in view drawn, in the
    // colours given; the shot that showed it.
    bool stripShows(const std::vector<QColor>& colours, QImage* shot = nullptr) {
        auto* strip = dynamic_cast<qtui::BrowserWidget*>(form1->WebBrwT.engine());
        auto* area = qobject_cast<QAbstractScrollArea*>(binding().widgetFor(form1->WebBrwT));
        auto drawn = [&] {
            if (!strip->settled()) {
                return false;
            }
            const QImage image = area->viewport()->grab().toImage();
            for (const QColor& c : colours) {
                if (!showsThumbnail(image, c)) {
                    return false;
                }
            }
            if (shot != nullptr) {
                *shot = image;
            }
            return true;
        };
        return strip != nullptr && area != nullptr && QTest::qWaitFor(drawn, 5000);
    }

    std::string cacheHome;
};

TEST_F(ThumbnailStripCacheTest, CachedThumbnailsAreDrawnAndWhatIsDecodedIsWrittenBack) {
    const qtui::ThumbnailCache cache(cacheHome + "/thumbnails");
    // Another program's thumbnail of foto2, valid for the file as it is.
    {
        QImage theirs(128, 85, QImage::Format_RGB32);
        theirs.fill(kCachedColour);
        theirs.setText("Thumb::URI", QString::fromStdString(qtui::thumbnailUri(path(2))));
        theirs.setText("Thumb::MTime", QString::number(qtui::wholeSeconds(identity(2).mtimeNs)));
        fs::create_directories(cacheHome + "/thumbnails/normal");
        const std::string name =
            QCryptographicHash::hash(QByteArray::fromStdString(qtui::thumbnailUri(path(2))),
                                     QCryptographicHash::Md5)
                .toHex()
                .toStdString();
        ASSERT_TRUE(
            theirs.save(QString::fromStdString(cacheHome + "/thumbnails/normal/" + name + ".png")));
    }
    startAndShowTheStrip();
    QImage shot;
    ASSERT_TRUE(stripShows({kColours[0], kCachedColour, kColours[2], kColours[3]}, &shot));
    EXPECT_FALSE(showsThumbnail(shot, kColours[1]));  // foto2 was not decoded for the strip

    // The others were decoded and are in the cache now, for this program's next start and
    // for the file manager.
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    for (int position : {1, 3, 4}) {
        qtui::ThumbnailCache::Found found =
            cache.lookup(path(position), identity(position), QSize(50, 50));
        ASSERT_EQ(found.kind, qtui::ThumbnailCache::Found::Kind::Picture) << position;
        EXPECT_EQ(found.image.size(), QSize(128, 85));
        EXPECT_TRUE(
            qt_test::near(found.image.pixelColor(64, 42), kColours[std::size_t(position) - 1], 12))
            << position;
    }
    EXPECT_TRUE(
        qt_test::near(cache.lookup(path(2), identity(2), QSize(50, 50)).image.pixelColor(64, 42),
                      kCachedColour, 0));
}

TEST_F(ThumbnailStripCacheTest, CamerasEmbeddedThumbnailIsDrawnAndNotWrittenBack) {
    using namespace testing_support;
    // foto3 as a camera stores it: its EXIF segment holds a 160 x 107 JPEG of its own
    // colour, unlike the picture's.
    const QColor embeddedColour(250, 130, 200);
    {
        QImage main(600, 400, QImage::Format_RGB32);
        main.fill(kColours[2]);
        QImage small(160, 107, QImage::Format_RGB32);
        small.fill(embeddedColour);
        const QByteArray mainBytes = qt_test::jpegBytes(main, 95);
        const QByteArray smallBytes = qt_test::jpegBytes(small, 95);
        const Bytes thumbnail(smallBytes.begin(), smallBytes.end());
        const Bytes body =
            exifBody({orientationTag(1)}, thumbnailTags(1, std::uint32_t(thumbnail.size()))) +
            thumbnail;
        const Bytes file =
            afterStart(Bytes(mainBytes.begin(), mainBytes.end()), segment(0xE1, body));
        std::ofstream(path(3), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    startAndShowTheStrip();
    QImage shot;
    ASSERT_TRUE(stripShows({kColours[0], kColours[1], embeddedColour, kColours[3]}, &shot));
    EXPECT_FALSE(showsThumbnail(shot, kColours[2]));

    ASSERT_TRUE(qtui::waitForPictureWorkers());
    const qtui::ThumbnailCache cache(cacheHome + "/thumbnails");
    EXPECT_EQ(cache.lookup(path(3), identity(3), QSize(50, 50)).kind,
              qtui::ThumbnailCache::Found::Kind::None);
    EXPECT_EQ(cache.lookup(path(1), identity(1), QSize(50, 50)).kind,
              qtui::ThumbnailCache::Found::Kind::Picture);
}

TEST_F(ThumbnailStripCacheTest, UnwritableCacheLeavesTheStripAsItWas) {
    // The cache's home is a file: nothing can be read or written there.
    fs::remove_all(cacheHome);
    std::ofstream(cacheHome) << "x";
    startAndShowTheStrip();
    EXPECT_TRUE(stripShows(kColours));
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    EXPECT_TRUE(p.messages.shown.empty());
    EXPECT_TRUE(fs::is_regular_file(cacheHome));
}

}  // namespace
