// How picture files are read: headers of hostile or unusual files, parts of turned
// pictures, and the memory each decode plans within the budget.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "qt/browser/picture_file.h"
// After <cstdio>: the library's header needs FILE declared.
#include <jpeglib.h>

#include "qt/browser/picture_store.h"
#include "qt_test_support.h"
#include "support/picture_bytes.h"

namespace {

using qt_test::toPath;
using qtui::PictureFormat;

// An EXIF APP1 segment with only the orientation tag, right after the start of image.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool littleEndian) {
    QByteArray tiff = littleEndian ? QByteArray("II\x2A\x00\x08\x00\x00\x00", 8)
                                   : QByteArray("MM\x00\x2A\x00\x00\x00\x08", 8);
    QByteArray entry = littleEndian ? QByteArray("\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00", 10)
                                    : QByteArray("\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01", 10);
    entry += littleEndian ? QByteArray(1, char(orientation)) + QByteArray(1, '\0')
                          : QByteArray(1, '\0') + QByteArray(1, char(orientation));
    entry += QByteArray(2, '\0') + QByteArray(4, '\0');  // value padding, no next IFD
    QByteArray body = QByteArray("Exif\0\0", 6) + tiff + entry;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char((body.size() + 2) >> 8);
    app1 += char((body.size() + 2) & 0xFF);
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

QByteArray encode(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// Blocks of 16 pixels, each its own colour, so that JPEG keeps every block's colour.
QImage blocks(int columns, int rows) {
    QImage image(columns * 16, rows * 16, QImage::Format_RGB32);
    QPainter p(&image);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            p.fillRect(c * 16, r * 16, 16, 16,
                       QColor((c * 53 + 20) % 256, (r * 97 + 40) % 256, ((c + r) * 31 + 90) % 256));
        }
    }
    return image;
}

QByteArray qbytes(const testing_support::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}
testing_support::Bytes bytes(const QByteArray& b) {
    return testing_support::Bytes(b.begin(), b.end());
}

// Four quadrants of their own colours: any turn or mirror shows in the corners.
QImage quadrants(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, QColor(230, 20, 20));
    p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(20, 200, 20));
    p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(20, 20, 230));
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(230, 230, 20));
    return image;
}

// The colours near the four corners, top left first, row by row.
std::vector<QRgb> corners(const QImage& image) {
    const int inset = std::clamp(std::min(image.width(), image.height()) / 8, 0, 6);
    const int r = image.width() - 1 - inset, b = image.height() - 1 - inset;
    return {image.pixel(inset, inset), image.pixel(r, inset), image.pixel(inset, b),
            image.pixel(r, b)};
}

class PictureDecodingTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string write(const QString& name, const QByteArray& bytes) {
        return qt_test::writeFile(dir, name, bytes);
    }

    std::optional<qtui::PictureHeader> header(const std::string& path) {
        auto file = qtui::PictureFile::open(path);
        return file ? qtui::readHeader(*file) : std::nullopt;
    }

    QTemporaryDir dir;
};

TEST_F(PictureDecodingTest, HeadersAreReadAsTheFormatsDefineThem) {
    QImage picture = blocks(6, 4);  // 96 x 64
    QImage topDown = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray bmp = encode(topDown, "BMP");
    // The same picture stored top-down: a negative height.
    QByteArray flipped = bmp;
    qint32 h = -64;
    std::memcpy(flipped.data() + 22, &h, 4);

    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<PictureFormat> format;
        int width, height, orientation;
        bool whole;
    } cases[] = {
        {"base.jpg", encode(picture, "JPG"), PictureFormat::Jpeg, 96, 64, 1, false},
        {"prog.jpg", encode(picture, "JPG", true), PictureFormat::Jpeg, 96, 64, 1, true},
        {"exif6.jpg", withExifOrientation(encode(picture, "JPG"), 6, false), PictureFormat::Jpeg,
         96, 64, 6, false},
        {"exif8.jpg", withExifOrientation(encode(picture, "JPG"), 8, true), PictureFormat::Jpeg, 96,
         64, 8, false},
        {"exif9.jpg", withExifOrientation(encode(picture, "JPG"), 9, true), PictureFormat::Jpeg, 96,
         64, 1, false},
        {"pic.bmp", bmp, PictureFormat::Bmp, 96, 64, 1, false},
        {"down.bmp", flipped, PictureFormat::Bmp, 96, 64, 1, false},
        {"pic.gif", qt_test::bandedGif(96, 64), PictureFormat::Gif, 96, 64, 1, false},
        {"cut.jpg", encode(picture, "JPG").left(40), std::nullopt, 0, 0, 0, false},
        {"only.jpg", QByteArray("\xFF\xD8", 2), std::nullopt, 0, 0, 0, false},
        {"zero.gif", QByteArray("GIF89a\x00\x00\x40\x00", 10), std::nullopt, 0, 0, 0, false},
        {"text.jpg", "not a picture at all", std::nullopt, 0, 0, 0, false},
        {"empty.jpg", {}, std::nullopt, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = header(write(c.name, c.bytes));
        ASSERT_EQ(h.has_value(), c.format.has_value());
        if (!h) {
            continue;
        }
        EXPECT_EQ(h->format, *c.format);
        EXPECT_EQ(h->width, c.width);
        EXPECT_EQ(h->height, c.height);
        EXPECT_EQ(h->orientation, c.orientation);
        EXPECT_EQ(h->wholeCoefficients, c.whole);
        // The natural size is the size of what Qt's reader decodes.
        QImageReader reader(dir.filePath(c.name));
        reader.setAutoTransform(true);
        EXPECT_EQ(QSize(int(h->shownWidth()), int(h->shownHeight())), reader.read().size());
    }

    // Only regular files are opened at all.
    ASSERT_EQ(::mkfifo(toPath(dir.filePath("fifo.jpg")).c_str(), 0600), 0);
    EXPECT_FALSE(qtui::PictureFile::open(toPath(dir.filePath("fifo.jpg"))).has_value());
    EXPECT_FALSE(qtui::PictureFile::open(toPath(dir.path())).has_value());
    EXPECT_FALSE(qtui::PictureFile::open(toPath(dir.filePath("gone.jpg"))).has_value());
    EXPECT_FALSE(qtui::PictureFile::open("/dev/null").has_value());
    EXPECT_FALSE(qtui::PictureFile::open("relative.jpg").has_value());
}

TEST_F(PictureDecodingTest, PartsOfATurnedPictureMatchTheWholePicture) {
    // 12 x 8 blocks stored; each orientation shows them turned or mirrored.
    QByteArray jpeg = encode(blocks(12, 8), "JPG");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        std::string path = write(QString("o%1.jpg").arg(orientation),
                                 withExifOrientation(jpeg, orientation, true));
        QImageReader reader(QString::fromStdString(path));
        reader.setAutoTransform(true);
        QImage whole = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(whole.isNull());
        auto source = qtui::probePicture(path);
        ASSERT_TRUE(source.has_value());
        ASSERT_EQ(source->shown, whole.size());

        // At the natural size, and at half of it.
        for (int scale : {1, 2}) {
            QSize target = whole.size() / scale;
            for (QRect region : {QRect(0, 0, 40 / scale, 24 / scale),
                                 QRect(50 / scale, 36 / scale, 33 / scale, 40 / scale),
                                 QRect(target.width() - 20, target.height() - 12, 20, 12)}) {
                SCOPED_TRACE(region.x());
                qtui::Decoded part = qtui::decodePicture({path, target, region});
                ASSERT_FALSE(part.image.isNull());
                ASSERT_TRUE(part.covers.contains(QRectF(region)));
                QImage shown = part.image.convertToFormat(QImage::Format_RGB32);
                EXPECT_EQ(QSizeF(shown.size()), part.covers.size());
                // Block centres of the part against the whole picture.
                int compared = 0;
                for (int by = 8; by < whole.height(); by += 16) {
                    for (int bx = 8; bx < whole.width(); bx += 16) {
                        QPointF at = QPointF(bx, by) / scale - part.covers.topLeft();
                        if (!QRectF(QPointF(2, 2), part.covers.size() - QSizeF(4, 4))
                                 .contains(at)) {
                            continue;
                        }
                        QRgb got = shown.pixel(at.toPoint());
                        QRgb want = whole.pixel(bx, by);
                        EXPECT_NEAR(qRed(got), qRed(want), 24) << bx << "," << by;
                        EXPECT_NEAR(qGreen(got), qGreen(want), 24) << bx << "," << by;
                        EXPECT_NEAR(qBlue(got), qBlue(want), 24) << bx << "," << by;
                        ++compared;
                    }
                }
                EXPECT_GT(compared, 0);
            }
        }
    }
}

TEST_F(PictureDecodingTest, DecodesPlanTheirMemoryWithinTheBudget) {
    qtui::PictureSource photo;
    photo.header.format = PictureFormat::Jpeg;
    photo.header.width = 12000;
    photo.header.height = 8000;
    photo.header.components = {{2, 2}, {1, 1}, {1, 1}};
    photo.shown = QSize(12000, 8000);
    // Whole at its natural size: beyond the budget. On screen only, or fitted: small.
    EXPECT_FALSE(qtui::planDecode(photo, {"/p.jpg", {12000, 8000}, {}}).possible);
    qtui::DecodePlan part =
        qtui::planDecode(photo, {"/p.jpg", {12000, 8000}, {9000, 6000, 2000, 1200}});
    EXPECT_TRUE(part.possible);
    EXPECT_LT(part.cost, 32LL << 20);
    qtui::DecodePlan fitted = qtui::planDecode(photo, {"/p.jpg", {1500, 1000}, {}});
    EXPECT_TRUE(fitted.possible);
    EXPECT_LT(fitted.cost, 16LL << 20);
    // Progressive, the decoder holds every coefficient: 12000 x 8000 needs more than the
    // budget even for a corner.
    photo.header.wholeCoefficients = true;
    EXPECT_FALSE(qtui::planDecode(photo, {"/p.jpg", {12000, 8000}, {0, 0, 8, 8}}).possible);

    // The further frames of an animated GIF are counted, in what the budget leaves.
    qtui::PictureSource small, large;
    small.header.format = large.header.format = PictureFormat::Gif;
    small.header.width = small.header.height = 500;
    large.header.width = large.header.height = 4400;
    small.shown = QSize(500, 500);
    large.shown = QSize(4400, 4400);
    qtui::DecodePlan moving = qtui::planDecode(small, {"/a.gif", {500, 500}, {}});
    EXPECT_EQ(moving.animationRoom, qtui::kAnimationBytes);
    qtui::DecodePlan squeezed = qtui::planDecode(large, {"/b.gif", {500, 500}, {}});
    EXPECT_TRUE(squeezed.possible);
    EXPECT_LT(squeezed.animationRoom, qtui::kAnimationBytes);
    EXPECT_LE(squeezed.cost, qtui::kPictureBudget);
}

TEST_F(PictureDecodingTest, ParserAndDecoderAgreeOnSizeAndOrientation) {
    using namespace testing_support;
    // Each variant against a reference Qt's reader reads with its own orientation
    // handling: the file itself where Qt follows the formats, otherwise a file with the
    // same pixels and the orientation the EXIF standard gives the variant.
    const Bytes base = bytes(encode(quadrants(96, 48), "JPG"));
    auto withSegments = [&](const Bytes& segments) { return qbytes(afterStart(base, segments)); };
    auto oriented = [&](int o) {
        return withSegments(segment(0xE1, exifBody({orientationTag(o)})));
    };
    struct Case {
        std::string name;
        QByteArray bytes;
        QByteArray reference;  // empty: the file itself
        bool shown = true;
    };
    std::vector<Case> cases;
    for (int o = 1; o <= 8; ++o) {
        cases.push_back({"ifd0-" + std::to_string(o), oriented(o), {}});
        cases.push_back(
            {"ifd0-big-endian-" + std::to_string(o),
             withSegments(segment(0xE1, exifBody({makeTag(), orientationTag(o)}, {}, false))),
             oriented(o)});
        cases.push_back({"ifd1-only-" + std::to_string(o),
                         withSegments(segment(0xE1, exifBody({makeTag()}, {orientationTag(o)}))),
                         oriented(1)});
    }
    cases.push_back(
        {"xmp-before-exif-6",
         withSegments(segment(0xE1, xmpBody()) + segment(0xE1, exifBody({orientationTag(6)}))),
         oriented(6)});
    for (std::uint32_t count : {0u, 2u, 9u}) {
        cases.push_back({"count-" + std::to_string(count),
                         withSegments(segment(0xE1, exifBody({orientationTag(6, 3, count)}))),
                         oriented(1)});
    }
    cases.push_back({"entry-cut-short",
                     withSegments(segment(0xE1, exifBody({orientationTag(6)}, {}, true, 6))),
                     oriented(1)});
    cases.push_back({"zero-length-app", withSegments(Bytes{0xFF, 0xE3, 0, 0}), {}});
    cases.push_back({"ff00-between-segments", withSegments(Bytes{0xFF, 0x00}), {}});

    // BMPs of both header kinds, with sides of 32768 and more and negative heights.
    auto bmp = [](bool os2, std::int32_t w, std::int32_t h) {
        Bytes b = bmpHeader(os2, w, h);
        const std::int64_t rows = os2 ? std::abs(std::int16_t(h)) : std::abs(std::int64_t(h));
        const std::int64_t stride =
            (std::int64_t(os2 ? std::abs(std::int16_t(w)) : std::abs(w)) * 3 + 3) / 4 * 4;
        Bytes pixels(std::size_t(rows * stride), 0x40);
        // The first stored row red: where it lands tells top-down from bottom-up.
        for (std::int64_t i = 0; i + 2 < stride; i += 3) {
            pixels[std::size_t(i)] = 0x10;
            pixels[std::size_t(i + 2)] = 0xE0;
        }
        return qbytes(b + pixels);
    };
    cases.push_back({"bmp-os2-3x40000", bmp(true, 3, 40000), {}});
    cases.push_back({"bmp-os2-2x32768", bmp(true, 2, 32768), {}});
    cases.push_back({"bmp-os2-5x-7", bmp(true, 5, -7), {}});
    cases.push_back({"bmp-os2-40000x3", bmp(true, 40000, 3), {}, false});
    cases.push_back({"bmp-40000x-2", bmp(false, 40000, -2), {}});
    cases.push_back({"bmp-3x40000", bmp(false, 3, 40000), {}});
    cases.push_back({"bmp-3x-40000", bmp(false, 3, -40000), {}});
    cases.push_back({"bmp-negative-width", bmp(false, -3, 5), {}, false});

    // GIF screens of no size: the first frame decides.
    QByteArray gif = qt_test::bandedGif(40, 20);
    QByteArray noScreen = gif;
    noScreen.replace(6, 4, QByteArray(4, '\0'));
    QByteArray placed = noScreen;
    placed.replace(13 + 384 + 1, 4, QByteArray("\x05\x00\x03\x00", 4));  // the frame at (5, 3)
    QByteArray noWidth = gif;
    noWidth.replace(6, 2, QByteArray(2, '\0'));
    cases.push_back({"gif", gif, {}});
    cases.push_back({"gif-screen-0x0", noScreen, {}});
    cases.push_back({"gif-screen-0x0-frame-placed", placed, {}});
    cases.push_back({"gif-screen-0-wide", noWidth, {}});
    // Content decides the format, not the name.
    cases.push_back({"png", encode(quadrants(50, 30), "PNG"), {}});

    int qtDiffers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every variant named .jpg: the show admits them by name, the reading goes by content.
        const std::string path = write(QString::fromStdString(c.name + ".jpg"), c.bytes);
        auto source = qtui::probePicture(path);
        ASSERT_EQ(source.has_value(), c.shown);
        if (!source) {
            continue;
        }
        const std::string referencePath =
            c.reference.isEmpty() ? path
                                  : write(QString::fromStdString(c.name + "-ref"), c.reference);
        QImageReader reader(QString::fromStdString(referencePath));
        reader.setAutoTransform(true);
        const QImage reference = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(source->shown, reference.size());

        // What the program decodes has the box's size and the reference's content...
        qtui::Decoded whole = qtui::decodePicture({path, source->shown, {}});
        ASSERT_FALSE(whole.image.isNull());
        const QImage shown = whole.image.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.size(), source->shown);
        const std::vector<QRgb> want = corners(reference), got = corners(shown);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(qt_test::near(got[i], QColor(want[i]), 40)) << "corner " << i;
        }
        // ...and so has a part of it: the bottom-right quarter.
        if (source->shown.width() >= 16 && source->shown.height() >= 16) {
            const QRect quarter(source->shown.width() / 2, source->shown.height() / 2,
                                source->shown.width() - source->shown.width() / 2,
                                source->shown.height() - source->shown.height() / 2);
            qtui::Decoded part = qtui::decodePicture({path, source->shown, quarter});
            ASSERT_FALSE(part.image.isNull());
            const QPoint at =
                QPoint(shown.width() - 3, shown.height() - 3) - part.covers.topLeft().toPoint();
            EXPECT_TRUE(qt_test::near(part.image.pixel(at),
                                      QColor(shown.pixel(shown.width() - 3, shown.height() - 3)),
                                      40));
        }

        // Where Qt's own reading of the very file differs, the program's answer stands.
        QImageReader own(QString::fromStdString(path));
        own.setAutoTransform(true);
        const QImage itself = own.read().convertToFormat(QImage::Format_RGB32);
        if (itself.size() != source->shown || corners(itself) != corners(reference)) {
            ++qtDiffers;
            std::printf("Qt's own reading differs: %s\n", c.name.c_str());
        }
    }
    std::printf("%d of %zu variants read otherwise by Qt on its own\n", qtDiffers, cases.size());
}

TEST_F(PictureDecodingTest, TaggedPicturesAreShownInSrgbAndUntaggedOnesAsTheyAre) {
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(QColor(40, 180, 60));
    QPainter(&picture).fillRect(32, 0, 32, 32, QColor(200, 60, 150));
    const QByteArray jpeg = encode(picture, "JPG");
    // The profile in an APP2 segment, as cameras and editors write it.
    auto tagged = [&](const QColorSpace& space) {
        QByteArray app2 = QByteArray("ICC_PROFILE\0\x01\x01", 14) + space.iccProfile();
        QByteArray segment("\xFF\xE2", 2);
        segment += char((app2.size() + 2) >> 8);
        segment += char((app2.size() + 2) & 0xFF);
        return jpeg.left(2) + segment + app2 + jpeg.mid(2);
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool converted;
    } cases[] = {
        {"adobe.jpg", tagged(QColorSpace(QColorSpace::AdobeRgb)), true},
        {"p3.jpg", tagged(QColorSpace(QColorSpace::DisplayP3)), true},
        {"srgb.jpg", tagged(QColorSpace(QColorSpace::SRgb)), false},
        {"untagged.jpg", jpeg, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        const QImage stored =
            QImageReader(QString::fromStdString(path)).read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(stored.isNull());
        // What a colour-managed converter gives: Qt's own conversion to sRGB.
        QImage reference = stored;
        if (reference.colorSpace().isValid()) {
            reference.convertToColorSpace(QColorSpace::SRgb);
        }
        const QImage shown = qtui::decodePicture({path, QSize(64, 32), {}})
                                 .image.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(64, 32));
        for (QPoint at : {QPoint(16, 16), QPoint(48, 16)}) {
            const QRgb got = shown.pixel(at), want = reference.pixel(at), raw = stored.pixel(at);
            EXPECT_NEAR(qRed(got), qRed(want), 2) << at.x();
            EXPECT_NEAR(qGreen(got), qGreen(want), 2) << at.x();
            EXPECT_NEAR(qBlue(got), qBlue(want), 2) << at.x();
            const int moved = std::abs(qRed(got) - qRed(raw)) +
                              std::abs(qGreen(got) - qGreen(raw)) +
                              std::abs(qBlue(got) - qBlue(raw));
            if (c.converted) {
                EXPECT_GT(moved, 12) << at.x();
            } else {
                EXPECT_LE(moved, 3) << at.x();
            }
        }
    }
}

TEST_F(PictureDecodingTest, CmykJpegsShowTheirInksWhetherStoredInvertedOrNot) {
    struct Case {
        const char* name;
        qt_test::Inks inks;
    } cases[] = {
        {"rosso", {0, 255, 255, 0}}, {"ciano", {255, 0, 0, 0}},    {"grigio", {0, 0, 0, 128}},
        {"bianco", {0, 0, 0, 0}},    {"misto", {40, 160, 90, 60}}, {"nero", {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // As Photoshop writes them, read by Qt; plain, read by libjpeg here; and plain
        // progressive, whose coefficients the decoder holds in full.
        for (int kind = 0; kind < 3; ++kind) {
            const bool adobe = kind == 0;
            const QString name = QString("%1-%2.jpg").arg(c.name).arg(kind);
            SCOPED_TRACE(name.toStdString());
            const std::string path =
                write(name, qt_test::cmykJpeg(
                                32, 16, [&](int, int) { return c.inks; }, adobe, kind == 2));
            auto source = qtui::probePicture(path);
            ASSERT_TRUE(source.has_value());
            EXPECT_EQ(source->header.components.size(), 4u);
            EXPECT_EQ(source->header.adobe(), adobe);
            // Within the room its plan asks for, as the view decodes it.
            const qtui::DecodeRequest request{path, QSize(32, 16), {}};
            const QImage shown =
                qtui::decodePicture(request, qtui::planDecode(*source, request).cost).image;
            ASSERT_EQ(shown.size(), QSize(32, 16));
            EXPECT_TRUE(qt_test::near(shown.pixel(16, 8), qt_test::inkColour(c.inks), 6))
                << std::hex << shown.pixel(16, 8);
        }
    }
}

TEST_F(PictureDecodingTest, PlainCmykJpegsAreScaledCutAndTurnedAsEveryOtherJpeg) {
    // Blocks of 16 pixels, each its own inks, stored 192 x 128 and shown turned (EXIF 6).
    // The same picture written the Adobe way goes through Qt's reader: both readings
    // agree for the whole picture, scaled, and parts of either, and both show the inks.
    auto inks = [](int x, int y) {
        const int c = x / 16, r = y / 16;
        return qt_test::Inks{(c * 53) % 256, (r * 71 + 30) % 256, ((c + r) * 37) % 256,
                             (c % 3) * 40};
    };
    const std::string plain =
        write("plain.jpg", withExifOrientation(qt_test::cmykJpeg(192, 128, inks, false), 6, true));
    const std::string adobe =
        write("adobe.jpg", withExifOrientation(qt_test::cmykJpeg(192, 128, inks, true), 6, true));
    auto source = qtui::probePicture(plain);
    ASSERT_TRUE(source.has_value());
    ASSERT_EQ(source->shown, QSize(128, 192));
    struct Case {
        QSize target;
        QRect region;
    } cases[] = {
        {{128, 192}, {}},
        {{64, 96}, {}},                  // an eighth-step scale
        {{50, 75}, {}},                  // then scaled to the size drawn
        {{128, 192}, {40, 56, 50, 70}},  // a part at the natural size
        {{64, 96}, {32, 48, 32, 48}},    // a part cut from a halved decode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target.width()) + " " + std::to_string(c.region.x()));
        const qtui::Decoded got = qtui::decodePicture({plain, c.target, c.region});
        const qtui::Decoded want = qtui::decodePicture({adobe, c.target, c.region});
        ASSERT_FALSE(got.image.isNull());
        ASSERT_FALSE(want.image.isNull());
        ASSERT_EQ(got.image.size(), want.image.size());
        EXPECT_EQ(got.covers, want.covers);
        if (!c.region.isEmpty()) {
            EXPECT_TRUE(got.covers.contains(QRectF(c.region)));
        }
        const QImage a = got.image.convertToFormat(QImage::Format_RGB32);
        const QImage b = want.image.convertToFormat(QImage::Format_RGB32);
        const double fx = 128.0 / c.target.width(), fy = 192.0 / c.target.height();
        int compared = 0;
        for (int y = 2; y + 2 < a.height(); y += 3) {
            for (int x = 2; x + 2 < a.width(); x += 3) {
                EXPECT_TRUE(qt_test::near(a.pixel(x, y), QColor(b.pixel(x, y)), 4))
                    << x << "," << y;
                // Shown (sx, sy) is stored (sy, 127 - sx) for orientation 6; block centres only.
                const double sx = (x + got.covers.x()) * fx, sy = (y + got.covers.y()) * fy;
                const int storedX = int(sy), storedY = int(127 - sx);
                if (storedX % 16 < 5 || storedX % 16 > 10 || storedY % 16 < 5 ||
                    storedY % 16 > 10) {
                    continue;
                }
                EXPECT_TRUE(
                    qt_test::near(a.pixel(x, y), qt_test::inkColour(inks(storedX, storedY)), 12))
                    << x << "," << y;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0);
    }
}

TEST_F(PictureDecodingTest, APlainCmykJpegCutShortOrDamagedIsNoPicture) {
    QImage noise(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x) {
            noise.setPixel(x, y,
                           qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x * 5 + y * 91) % 256));
        }
    }
    const QByteArray whole = qt_test::cmykJpeg(
        96, 64,
        [&](int x, int y) {
            const QRgb p = noise.pixel(x, y);
            return qt_test::Inks{qRed(p), qGreen(p), qBlue(p), (x + y) % 200};
        },
        false);
    ASSERT_FALSE(
        qtui::decodePicture({write("whole.jpg", whole), QSize(96, 64), {}}).image.isNull());
    const qsizetype scan = whole.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    // Its header whole, so the picture is known; its pixels cut anywhere: no picture,
    // rather than the grey the decoder would make up for what is missing.
    for (qsizetype n : {scan + 14, scan + 40, whole.size() / 2, whole.size() - 40}) {
        SCOPED_TRACE(n);
        const std::string path = write(QString("cut-%1.jpg").arg(n), whole.left(n));
        ASSERT_TRUE(qtui::probePicture(path).has_value());
        const qtui::Decoded decoded = qtui::decodePicture({path, QSize(96, 64), {}});
        ASSERT_TRUE(decoded.source.has_value());
        EXPECT_TRUE(decoded.image.isNull());
    }
    // Damaged inside its pixels: whatever the decoder makes of it, a picture of its size
    // or none, and the next decode goes on.
    QByteArray damaged = whole;
    for (qsizetype i = scan + 20; i < damaged.size() - 2; i += 7) {
        damaged[i] = char(i % 2 == 0 ? 0xFF : 0xD3);
    }
    const QImage broken =
        qtui::decodePicture({write("damaged.jpg", damaged), QSize(48, 32), {}}).image;
    EXPECT_TRUE(broken.isNull() || broken.size() == QSize(48, 32));
    EXPECT_FALSE(
        qtui::decodePicture({write("again.jpg", whole), QSize(48, 32), {}}).image.isNull());
}

}  // namespace
