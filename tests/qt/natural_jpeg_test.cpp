// JPEGs read at their natural size by the program's own libjpeg reader: the pixels, colour
// space and density Qt's reader gives for the same clip, what a file cut short or damaged
// gives, and the memory it is held to.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
// After <cstdio>: the library's header needs FILE declared.
#include <jpeglib.h>

#include "qt/browser/natural_jpeg.h"
#include "qt/browser/picture_file.h"
#include "qt/browser/picture_store.h"
#include "qt_test_support.h"

namespace {

// How a test picture is stored.
struct Encoding {
    int lumaH = 2, lumaV = 2;  // the luma's sampling; the chroma is 1 x 1
    bool grey = false;
    bool rgb = false;  // stored as RGB, not YCbCr
    bool progressive = false;
    int restartRows = 0;
    int densityUnit = 0;  // JFIF: 0 none, 1 dots per inch, 2 per centimetre
};

// Grain over gradients: every pixel differs from its neighbours in every channel, so a
// pixel upsampled or converted otherwise shows.
QImage grainy(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned n = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
            image.setPixel(x, y,
                           qRgb((x * 3 + int(n % 61)) % 256, (y * 5 + int(n / 61 % 53)) % 256,
                                ((x + y) * 2 + int(n / 3233 % 47)) % 256));
        }
    }
    return image;
}

QByteArray encode(const QImage& image, const Encoding& e) {
    return qt_test::libjpegBytes(
        image.width(), image.height(), 3, JCS_RGB,
        [&](jpeg_compress_struct& info) {
            jpeg_set_quality(&info, 90, TRUE);
            if (e.grey) {
                jpeg_set_colorspace(&info, JCS_GRAYSCALE);
            } else if (e.rgb) {
                jpeg_set_colorspace(&info, JCS_RGB);
            }
            info.comp_info[0].h_samp_factor = e.grey ? 1 : e.lumaH;
            info.comp_info[0].v_samp_factor = e.grey ? 1 : e.lumaV;
            info.restart_in_rows = e.restartRows;
            if (e.densityUnit != 0) {
                info.density_unit = UINT8(e.densityUnit);
                info.X_density = 40;
                info.Y_density = 75;
            }
            if (e.progressive) {
                jpeg_simple_progression(&info);
            }
        },
        [&](int y, unsigned char* row) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                row[std::size_t(x) * 3] = static_cast<unsigned char>(qRed(p));
                row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>(qGreen(p));
                row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(qBlue(p));
            }
        });
}

QByteArray segment(int marker, const QByteArray& body) {
    QByteArray s("\xFF", 1);
    s += char(marker);
    s += char((body.size() + 2) >> 8);
    s += char((body.size() + 2) & 0xFF);
    return s + body;
}

// A profile in APP2 chunks of at most `chunk` bytes, numbered as cameras and editors do.
QByteArray withProfile(const QByteArray& jpeg, const QByteArray& icc, qsizetype chunk) {
    const qsizetype count = (icc.size() + chunk - 1) / chunk;
    QByteArray segments;
    for (qsizetype i = 0; i < count; ++i) {
        segments += segment(0xE2, QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(count) +
                                      icc.mid(i * chunk, chunk));
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// What Qt's reader gives for the clip, as the program's decode keeps it (Format_RGB32).
QImage qtReads(const QByteArray& bytes, QRect clip) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    if (!clip.isEmpty()) {
        reader.setClipRect(clip);
    }
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The first pixel where two images differ, or none; sizes and formats first.
std::string difference(const QImage& got, const QImage& want) {
    if (got.size() != want.size() || got.format() != want.format()) {
        return "size or format differs";
    }
    for (int y = 0; y < got.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            if ((a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF)) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: %06x, Qt's reader %06x", x, y,
                              a[x] & 0xFFFFFF, b[x] & 0xFFFFFF);
                return text;
            }
        }
    }
    return {};
}

class NaturalJpegTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string write(const QString& name, const QByteArray& bytes) {
        return qt_test::writeFile(dir, name, bytes);
    }

    // The program's reading of `clip` of the file at `path`, its header read as the
    // pipeline reads it; nullopt when the header names no picture.
    std::optional<QImage> reads(const std::string& path, QRect clip,
                                qint64 memory = qtui::kPictureBudget) {
        auto file = qtui::PictureFile::open(path);
        auto header = file ? qtui::readHeader(*file) : std::nullopt;
        if (!header) {
            return std::nullopt;
        }
        QImage image;
        const bool read = qtui::readNaturalJpeg(*file, *header, clip, memory, &image);
        EXPECT_EQ(read, !image.isNull());
        return image;
    }

    QTemporaryDir dir;
};

TEST_F(NaturalJpegTest, ClipsAreThePixelsQtsReaderGives) {
    // 203 x 141: no side a multiple of any block, so the right and bottom blocks are cut.
    const QImage picture = grainy(203, 141);
    const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    struct Kind {
        const char* name;
        Encoding encoding;
    } kinds[] = {
        {"4:2:0", {}},
        {"4:2:2", {2, 1}},
        {"4:4:0", {1, 2}},
        {"4:4:4", {1, 1}},
        {"4:1:1", {4, 1}},
        {"grey", {1, 1, true}},
        {"rgb", {1, 1, false, true}},
        {"progressive 4:2:0", {2, 2, false, false, true}},
        {"progressive grey", {1, 1, true, false, true}},
        {"restart markers", {2, 2, false, false, false, 1}},
        {"dots per inch", {2, 2, false, false, false, 0, 1}},
        {"dots per centimetre", {1, 1, true, false, false, 0, 2}},
    };
    struct File {
        std::string name;
        QByteArray bytes;
    };
    std::vector<File> files;
    for (const Kind& k : kinds) {
        files.push_back({k.name, encode(picture, k.encoding)});
    }
    // Tagged, in one chunk and in three; turned (the reader gives the stored pixels).
    const QByteArray plain = encode(picture, {});
    files.push_back({"profile", withProfile(plain, icc, 65519)});
    files.push_back({"profile in three chunks", withProfile(plain, icc, icc.size() / 3 + 1)});
    files.push_back({"exif orientation 6",
                     plain.left(2) +
                         segment(0xE1, QByteArray("Exif\0\0II\x2A\x00\x08\x00\x00\x00"
                                                  "\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00"
                                                  "\x06\x00\x00\x00\x00\x00\x00\x00",
                                                  32)) +
                         plain.mid(2)});

    const QRect clips[] = {
        {},                            // the whole picture
        {0, 0, 64, 48},                // the top-left corner, as a view asks
        {16, 32, 96, 64},              // on whole blocks
        {13, 7, 50, 33},               // at odd offsets and sizes
        {203 - 37, 20, 37, 40},        // at the right edge
        {5, 141 - 19, 60, 19},         // at the bottom edge
        {203 - 71, 141 - 53, 71, 53},  // the bottom-right corner
        {0, 61, 203, 17},              // a band of whole rows
        {101, 0, 1, 141},              // a column
        {150, 99, 1, 1},               // a pixel
        {0, 0, 203, 141},              // the whole picture as a clip
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = write(QString::fromStdString(f.name) + ".jpg", f.bytes);
        for (const QRect& clip : clips) {
            SCOPED_TRACE(std::to_string(clip.x()) + "," + std::to_string(clip.y()) + " " +
                         std::to_string(clip.width()) + "x" + std::to_string(clip.height()));
            const QImage want = qtReads(f.bytes, clip);
            ASSERT_FALSE(want.isNull());
            const std::optional<QImage> got = reads(path, clip);
            ASSERT_TRUE(got.has_value());
            ASSERT_FALSE(got->isNull());
            EXPECT_EQ(got->format(), QImage::Format_RGB32);
            EXPECT_EQ(difference(*got, want), "");
            EXPECT_EQ(got->colorSpace(), want.colorSpace());
            EXPECT_EQ(got->dotsPerMeterX(), want.dotsPerMeterX());
            EXPECT_EQ(got->dotsPerMeterY(), want.dotsPerMeterY());
        }
    }
}

TEST_F(NaturalJpegTest, AFileCutShortShowsWhatQtsReaderShows) {
    // What the program has always shown for a file cut inside its pixels: the rows that
    // are there, mid-grey below them (and a progressive picture as far as its scans go).
    // A clip above the cut is whole; a file cut before its pixels is no picture.
    const QImage picture = grainy(160, 120);
    for (bool progressive : {false, true}) {
        const QByteArray whole = encode(picture, {2, 2, false, false, progressive});
        const qsizetype scan = whole.indexOf(QByteArray("\xFF\xDA", 2));
        ASSERT_GT(scan, 0);
        for (qsizetype n : {scan + 20, whole.size() / 3, whole.size() / 2, whole.size() - 2}) {
            SCOPED_TRACE(std::to_string(progressive) + " cut at " + std::to_string(n));
            const QByteArray cut = whole.left(n);
            const std::string path = write(QString("cut-%1-%2.jpg").arg(progressive).arg(n), cut);
            for (const QRect& clip : {QRect(), QRect(8, 0, 80, 16), QRect(24, 56, 120, 64)}) {
                const std::optional<QImage> got = reads(path, clip);
                ASSERT_TRUE(got.has_value());
                const QImage want = qtReads(cut, clip);
                ASSERT_FALSE(want.isNull());
                EXPECT_EQ(difference(*got, want), "");
            }
        }
    }
    const QByteArray whole = encode(picture, {});
    const QImage full = qtReads(whole, {});
    const QImage cut = *reads(write("half.jpg", whole.left(whole.size() / 2)), {});
    EXPECT_EQ(cut.pixel(80, 119), qRgb(128, 128, 128));  // the grey the library fills in
    EXPECT_EQ(cut.pixel(3, 2), full.pixel(3, 2));
    EXPECT_EQ(difference(*reads(write("top.jpg", whole.left(whole.size() / 2)), {0, 0, 64, 16}),
                         full.copy(0, 0, 64, 16)),
              "");
    // Before its pixels the header is not whole, and the pipeline shows no picture.
    const std::string header = write("header.jpg", whole.left(whole.indexOf("\xFF\xDA") - 10));
    EXPECT_FALSE(qtui::probePicture(header).has_value());
}

TEST_F(NaturalJpegTest, DamagedOrChangedFilesAreNoPictureOrOneOfTheClipsSize) {
    const QImage picture = grainy(160, 120);
    const QByteArray whole = encode(picture, {});
    const qsizetype scan = whole.indexOf(QByteArray("\xFF\xDA", 2));
    const QRect clip(16, 8, 96, 80);

    // Damaged inside its pixels, in several ways: a picture of the clip's size or none,
    // and never a crash (the sanitizers watch the rest).
    for (int step : {7, 31, 257}) {
        SCOPED_TRACE(step);
        QByteArray damaged = whole;
        for (qsizetype i = scan + 20; i < damaged.size() - 2; i += step) {
            damaged[i] = char(i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0xD3 : 0x00);
        }
        const std::optional<QImage> got =
            reads(write(QString("damaged-%1.jpg").arg(step), damaged), clip);
        ASSERT_TRUE(got.has_value());
        EXPECT_TRUE(got->isNull() || got->size() == clip.size());
    }

    // The file as it is between its header's reading and the decode: cut short to nothing,
    // cut short in its pixels, or rewritten in place as another picture.
    struct Change {
        const char* name;
        QByteArray bytes;
        std::optional<QImage> want;  // nullopt: no picture
    } changes[] = {
        {"emptied", {}, std::nullopt},
        {"cut", whole.left(whole.size() / 2), qtReads(whole.left(whole.size() / 2), clip)},
        {"another picture", encode(grainy(120, 160), {}), std::nullopt},
        {"grown", whole + QByteArray(5000, '\x55'), qtReads(whole, clip)},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string path = write(QString("changing-%1.jpg").arg(c.name), whole);
        auto file = qtui::PictureFile::open(path);
        ASSERT_TRUE(file.has_value());
        const auto header = qtui::readHeader(*file);
        ASSERT_TRUE(header.has_value());
        // In place, as an editor saving over it does: the open file sees the new bytes.
        FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(c.bytes.constData(), 1, std::size_t(c.bytes.size()), f),
                  std::size_t(c.bytes.size()));
        std::fflush(f);
        ASSERT_EQ(::ftruncate(fileno(f), off_t(c.bytes.size())), 0);
        std::fclose(f);
        QImage image;
        const bool read = qtui::readNaturalJpeg(*file, *header, clip, qtui::kPictureBudget, &image);
        EXPECT_EQ(read, c.want.has_value());
        if (c.want) {
            EXPECT_EQ(difference(image, *c.want), "");
        } else {
            EXPECT_TRUE(image.isNull());
        }
    }
}

TEST_F(NaturalJpegTest, ItsMemoryIsHeldToTheRoomGiven) {
    const QImage picture = grainy(256, 192);
    const QRect clip(0, 0, 64, 32);
    const qint64 clipBytes = 64 * 32 * 4;
    const std::string baseline = write("baseline.jpg", encode(picture, {}));
    // No room for the image itself: nothing is decoded.
    EXPECT_TRUE(reads(baseline, clip, clipBytes - 1)->isNull());
    EXPECT_FALSE(reads(baseline, clip, clipBytes)->isNull());
    // Through the pipeline, within exactly the room its plan reserves, which counts the
    // picture once (the reader decodes straight into it).
    auto photo = qtui::probePicture(baseline);
    ASSERT_TRUE(photo.has_value());
    for (const QRect& region : {QRect(), QRect(40, 24, 100, 80)}) {
        const qtui::DecodeRequest request{baseline, photo->shown, region};
        const qtui::DecodePlan planned = qtui::planDecode(*photo, request);
        ASSERT_TRUE(planned.possible);
        const qint64 image = 4LL * planned.scaled.width() * planned.scaled.height();
        EXPECT_LT(planned.cost, 2 * image);
        EXPECT_FALSE(qtui::decodePicture(request, planned.cost).image.isNull());
    }
    // A progressive picture's coefficients are held in full, beyond the room the clip
    // alone needs, here; within its plan's room it is read.
    const std::string big =
        write("big.jpg", encode(grainy(2048, 1536), {2, 2, false, false, true}));
    EXPECT_TRUE(reads(big, clip, clipBytes)->isNull());
    auto source = qtui::probePicture(big);
    ASSERT_TRUE(source.has_value());
    const qtui::DecodePlan plan = qtui::planDecode(*source, {big, source->shown, clip});
    ASSERT_TRUE(plan.possible);
    EXPECT_FALSE(reads(big, plan.clip, plan.cost)->isNull());

    // APP2 segments beyond what a profile takes are not all held: the picture is read,
    // untagged, and the segments are skipped.
    const QByteArray plain = encode(picture, {});
    QByteArray flood = plain.left(2);
    for (int i = 0; i < 80; ++i) {
        flood += segment(0xE2, QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(80) +
                                   QByteArray(65000, char(i)));
    }
    flood += plain.mid(2);
    const std::optional<QImage> flooded = reads(write("flood.jpg", flood), clip);
    ASSERT_TRUE(flooded.has_value());
    ASSERT_FALSE(flooded->isNull());
    EXPECT_FALSE(flooded->colorSpace().isValid());
    EXPECT_EQ(difference(*flooded, qtReads(plain, clip)), "");
}

TEST_F(NaturalJpegTest, DecodesAtTheNaturalSizeOfGreyAndColourJpegsOfOneScanReadSo) {
    // Which decodes the pipeline hands to this reader: what the view asks of a photo shown
    // at its natural size, in part or whole; everything scaled, and CMYK and progressive
    // pictures, stay with the readers they had.
    auto header = [](int components, bool progressive, int adobe = -1) {
        qtui::PictureHeader h;
        h.format = qtui::PictureFormat::Jpeg;
        h.width = 6000;
        h.height = 4000;
        h.components.assign(std::size_t(components), {1, 1});
        h.components[0] = {2, 2};
        h.wholeCoefficients = progressive;
        h.adobeTransform = adobe;
        return h;
    };
    struct Case {
        const char* name;
        qtui::PictureHeader header;
        QSize target;
        QRect region;
        bool natural;
    } cases[] = {
        {"photo, its top-left part", header(3, false), {6000, 4000}, {0, 0, 2304, 1536}, true},
        {"photo, a part in the middle",
         header(3, false),
         {6000, 4000},
         {2500, 1700, 900, 500},
         true},
        {"grey photo, a part", header(1, false), {6000, 4000}, {0, 0, 1920, 1080}, true},
        {"photo fitted to the screen", header(3, false), {1620, 1080}, {}, false},
        {"photo at half size, a part", header(3, false), {3000, 2000}, {0, 0, 1920, 1080}, false},
        {"progressive photo, a part", header(3, true), {6000, 4000}, {0, 0, 1920, 1080}, false},
        {"CMYK photo, a part", header(4, false), {6000, 4000}, {0, 0, 1920, 1080}, false},
        {"Adobe CMYK photo, a part", header(4, false, 2), {6000, 4000}, {0, 0, 1920, 1080}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qtui::PictureSource source;
        source.header = c.header;
        source.shown = QSize(6000, 4000);
        const qtui::DecodePlan plan = qtui::planDecode(source, {"/p.jpg", c.target, c.region});
        ASSERT_TRUE(plan.possible);
        EXPECT_EQ(qtui::naturalJpeg(c.header, plan.clip, plan.scaled), c.natural);
    }
    // A small picture, whole at its natural size: read so as well.
    qtui::PictureHeader small = header(3, false);
    small.width = 640;
    small.height = 480;
    EXPECT_TRUE(qtui::naturalJpeg(small, {}, {640, 480}));
    EXPECT_FALSE(qtui::naturalJpeg(small, {}, {320, 240}));
}

}  // namespace
