/*
 * Helpers for tests that drive real widgets: they poll until a page or a condition is ready,
 * compare pixels of screenshots, and make the picture files the tests open. The waits run the Qt
 * event loop between polls, so the loading they wait for can go on in the same thread. CMYK
 * pictures go through the libjpeg writer, and both GIF makers build on the same header and frame
 * writers. The makers return bytes in memory, which writeFile can put on disk, while writePicture
 * saves straight to a path.
 */
#include "qt_test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
// After <cstdio>: the library's header needs FILE declared.
#include <jpeglib.h>

#include "browserview/browser_view.h"
#include "browserview/file_url.h"

namespace qt_test {

bool viewHolds(quadrivo::Form1& form1, const std::string& path, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            // Both halves are needed: a page loaded earlier can also be complete, so the markup
            // must name this picture's URL as well.
            return form1.WebBrwI.ReadyState() == browserview::kReadyStateComplete &&
                   form1.WebBrwI.GetDocument().activeElement().innerHTML().find(
                       browserview::fileUrl(path)) != std::string::npos;
        },
        timeoutMs);
}

bool viewShows(quadrivo::Form1& form1, const std::string& path, QSize natural, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            if (form1.WebBrwI.ReadyState() != browserview::kReadyStateComplete) {
                return false;
            }
            // The document is asked for again on each poll, since a load may change what the view
            // holds between two polls.
            browserview::Document& doc = form1.WebBrwI.GetDocument();
            auto* image = doc.image(0);
            return image != nullptr && image->width() == natural.width() &&
                   image->height() == natural.height() &&
                   doc.activeElement().innerHTML().find(browserview::fileUrl(path)) !=
                       std::string::npos;
        },
        timeoutMs);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    auto start = std::chrono::steady_clock::now();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

// Alpha takes no part in the comparison, here or in the overload below.
bool near(QRgb a, const QColor& b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QRect colourBox(const QImage& shot, const QColor& colour, int tolerance) {
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (near(shot.pixel(x, y), colour, tolerance)) {
                // Uniting with the null starting box gives the other rectangle, so the first match
                // starts the box. Matches at (2, 3) and (5, 4) give x 2, y 3, width 4, height 2.
                // One stray pixel of the colour is enough to widen it.
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

std::string toPath(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

QByteArray jpegBytes(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

QByteArray libjpegBytes(int w, int h, int components, int space,
                        const std::function<void(jpeg_compress_struct&)>& configure,
                        const std::function<void(int y, unsigned char* row)>& fill) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates the output itself and may replace it as it grows, so
    // the pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = static_cast<J_COLOR_SPACE>(space);
    // The defaults depend on in_color_space, so that is set first; configure comes after them, or
    // its settings would be overwritten.
    jpeg_set_defaults(&info);
    configure(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(w) * std::size_t(components));
    while (info.next_scanline < info.image_height) {
        fill(int(info.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // This copies the bytes, so the buffer can go afterwards. jpeg_destroy_compress does not
    // release it; that is left to the caller.
    QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

QByteArray cmykJpeg(int w, int h, const std::function<Inks(int x, int y)>& inks, bool adobe,
                    bool progressive) {
    return libjpegBytes(
        w, h, 4, JCS_CMYK,
        [&](jpeg_compress_struct& info) {
            // libjpeg's defaults turn the marker on for CMYK, so the plain case has to turn it off
            // explicitly.
            info.write_Adobe_marker = adobe ? TRUE : FALSE;
            jpeg_set_quality(&info, 95, TRUE);
            if (progressive) {
                jpeg_simple_progression(&info);
            }
        },
        [&](int y, unsigned char* row) {
            for (int x = 0; x < w; ++x) {
                const Inks ink = inks(x, y);
                for (std::size_t i = 0; i < 4; ++i) {
                    // With the Adobe marker full ink, 255, is stored as 0 and no ink as 255;
                    // without it the values go in as given.
                    row[std::size_t(x) * 4 + i] =
                        static_cast<unsigned char>(adobe ? 255 - ink[i] : ink[i]);
                }
            }
        });
}

QColor inkColour(const Inks& inks) {
    // Black dims what the coloured ink lets through: ink 55 under black 55 gives 200 * 200 / 255 =
    // 156, rounded down.
    auto light = [&](int ink) { return (255 - ink) * (255 - inks[3]) / 255; };
    return QColor(light(inks[0]), light(inks[1]), light(inks[2]));
}

std::string writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    QFile file(path);
    // An ASSERT macro cannot be used in a function that returns a value, so a failed open is
    // recorded and the path is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return toPath(path);
}

void writePicture(const std::string& path, int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kBackdrop);
    // For a 100 x 80 picture the block covers x 25 to 74 and y 20 to 59.
    for (int y = h / 4; y < 3 * h / 4; ++y) {
        for (int x = w / 4; x < 3 * w / 4; ++x) {
            image.setPixelColor(x, y, kBlock);
        }
    }
    ASSERT_TRUE(image.save(QString::fromStdString(path), format)) << path;
}

namespace {

// Low byte first, as GIF stores its numbers: 320 becomes 0x40, 0x01. Bits above the sixteenth are
// dropped.
void le16(QByteArray& out, int v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// The header and a global table of 128 colours, colour(i) the i-th.
QByteArray gifHeader(int w, int h, const std::function<QColor(int)>& colour) {
    QByteArray out = "GIF89a";
    le16(out, w);
    le16(out, h);
    out += char(0xF6);  // a global table of 128 colours
    out += '\0';
    out += '\0';
    for (int i = 0; i < 128; ++i) {
        const QColor c = colour(i);
        out += char(c.red());
        out += char(c.green());
        out += char(c.blue());
    }
    return out;
}

// A frame over the whole picture, index(x, y) the colour of each pixel, row by row.
void appendFrame(QByteArray& out, int w, int h, const std::function<int(int, int)>& index) {
    out += ',';
    le16(out, 0);
    le16(out, 0);
    le16(out, w);
    le16(out, h);
    out += '\0';
    out += char(7);
    QByteArray codes(1, char(128));  // clear
    int run = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // After a clear the decoder adds a table entry for each code but the first, starting
            // at 130. A run of 100 pixels therefore reaches 228, short of the point near 256 where
            // codes widen to 9 bits, so one byte per code stays right. The run carries on across
            // rows.
            if (run == 100) {
                codes += char(128);
                run = 0;
            }
            // The index must lie in 0 to 127, since 128 and 129 are the clear and end codes.
            codes += char(index(x, y));
            ++run;
        }
    }
    codes += char(129);  // end of information
    // Each block's length has to fit in one byte: 600 codes go out as blocks of 255, 255 and 90.
    // The zero byte after the loop ends the list.
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out += char(block.size());
        out += block;
    }
    out += '\0';
}

}  // namespace

QByteArray bandedGif(int w, int h) {
    QByteArray out = gifHeader(w, h, [](int i) { return QColor(i * 2, 255 - i * 2, 64); });
    // Rows spread over the whole table: with h = 3 the indices are 0, 63 and 127. The max keeps a
    // picture one row high from dividing by zero.
    appendFrame(out, w, h, [h](int, int y) { return (y * 127) / std::max(1, h - 1); });
    out += ';';
    return out;
}

QByteArray animatedGif(int w, int h, const std::vector<QColor>& colours, int delayCs) {
    QByteArray out = gifHeader(w, h, [&](int i) {
        // The table has a fixed 128 entries, so those past the given colours are filled with
        // black.
        return i < static_cast<int>(colours.size()) ? colours[std::size_t(i)] : QColor(Qt::black);
    });
    // Loop for ever.
    out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    le16(out, 0);
    out += '\0';
    for (std::size_t frame = 0; frame < colours.size(); ++frame) {
        // Appending a literal stops at its first null, so the zero bytes of this block are added
        // one at a time.
        out += "\x21\xF9\x04";
        out += '\0';
        le16(out, delayCs);
        out += '\0';
        out += '\0';
        // The frame's number is its colour index, so `colours` may hold at most 128 entries.
        appendFrame(out, w, h, [frame](int, int) { return static_cast<int>(frame); });
    }
    out += ';';
    return out;
}

void saveShot(const QImage& shot, const char* name) {
    QDir().mkpath(QStringLiteral(QUADRIVO_TEST_OUTPUT_DIR));
    const QString file = QStringLiteral(QUADRIVO_TEST_OUTPUT_DIR "/") + QString::fromUtf8(name);
    // No format is passed, so Qt picks it from the extension in `name`.
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
    std::printf("screenshot: %s\n", file.toLocal8Bit().constData());
}

}  // namespace qt_test
