// What reading a part of a JPEG at its natural size costs, as the view asks for the first
// picture (the top-left 2304 x 1536 of a 6000 x 4000 photo): Qt's reader with that clip
// rect (then converted to Format_RGB32, as the pipeline keeps it) against the program's
// own libjpeg reader, alone and within the whole decode, for the photo stored baseline
// and progressive. Rounds alternate the readers; medians, with the fastest and slowest.
//
//   build/bench/qt/bench_natural_jpeg [--rounds N] [--clip WxH] [FILE.jpg]
//
// Without a file it makes a grainy 6000 x 4000 photo of its own (a colour gradient under
// per-pixel grain, quality 90, 4:2:0); the progressive copy is that picture written again.

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "qt/browser/natural_jpeg.h"
#include "qt/browser/picture_file.h"
#include "qt/browser/picture_store.h"

namespace {

// Grain comes from a linear congruential generator with a fixed seed, so the same size gives the
// same picture on each run. The unsigned state wraps around by design. The grain keeps the picture
// from compressing like a flat gradient would.
QImage grainyPhoto(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Takes the top 8 bits, then 0 to 63 less 32: grain from -32 to 31. At the right edge
            // of a 6000-pixel row red is 60 + 119 before grain, so it stays between 147 and 210.
            const int grain = int(seed >> 24) % 64 - 32;
            row[x] = qRgb(std::clamp(60 + x * 120 / w + grain, 0, 255),
                          std::clamp(90 + y * 100 / h + grain, 0, 255),
                          std::clamp(150 - x * 60 / w + grain / 2, 0, 255));
        }
    }
    return image;
}

// The same pixels and quality go into both storage forms, so the progressive flag is what differs
// between the two generated files.
QByteArray encode(const QImage& image, bool progressive) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

struct Timing {
    std::vector<double> ms;
    void add(const QElapsedTimer& t) { ms.push_back(double(t.nsecsElapsed()) / 1e6); }
    // Needs at least one sample, since the minimum and maximum are dereferenced; main runs one
    // round or more and leaves at the first failed read.
    void print(const char* name) const {
        std::printf("  %-34s %7.1f ms  (%.1f to %.1f)\n", name, bench::median(ms),
                    *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()));
    }
};

// Orientation is left unapplied, so the clip counts in stored pixels. A failed read leaves a null
// image, whose size cannot match the clip, and so answers false.
bool qtReader(const std::string& path, QRect clip) {
    QImageReader reader(QString::fromStdString(path), "jpeg");
    reader.setAutoTransform(false);
    reader.setClipRect(clip);
    QImage image = reader.read();
    // The conversion falls within the measured time, because it is part of what this way costs to
    // reach the same format.
    if (image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    return image.size() == clip.size();
}

// Opening the file and reading its header are timed too, as Qt's reader also starts from a path.
// Either one failing leaves header empty, and the && then skips the decode.
bool ownReader(const std::string& path, QRect clip) {
    auto file = qtui::PictureFile::open(path);
    auto header = file ? qtui::readHeader(*file) : std::nullopt;
    QImage image;
    return header && qtui::readNaturalJpeg(*file, *header, clip, qtui::kPictureBudget, &image) &&
           image.size() == clip.size();
}

// Takes the size the whole picture is shown at besides the clip, and checks for an image but not
// for its size.
bool wholeDecode(const std::string& path, QRect clip, QSize shown) {
    const qtui::Decoded d = qtui::decodePicture({path, shown, clip});
    return !d.image.isNull();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 15;
    QSize clipSize(2304, 1536);
    std::string given;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--clip") == 0 && i + 1 < argc) {
            // The value is consumed even when it does not parse; "800x600" replaces the default,
            // while "800" or a zero side leaves 2304 x 1536.
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
                clipSize = QSize(w, h);
            }
        } else {
            given = argv[i];
        }
    }
    // Holds the generated files and deletes them when main returns, so it has to outlive the
    // rounds.
    QTemporaryDir dir;
    QImage picture;
    std::vector<std::pair<std::string, std::string>> files;
    if (!given.empty()) {
        // The whole picture is decoded because the progressive copy below is encoded from it; the
        // given file itself is measured untouched.
        picture = QImageReader(QString::fromStdString(given)).read();
        files.push_back({"given, as stored", given});
    } else {
        picture = grainyPhoto(6000, 4000);
        files.push_back(
            {"baseline", bench::writeFile(dir, "baseline.jpg", encode(picture, false))});
    }
    if (picture.isNull()) {
        std::fprintf(stderr, "no picture\n");
        return 1;
    }
    files.push_back(
        {"progressive", bench::writeFile(dir, "progressive.jpg", encode(picture, true))});
    // Cut to the picture, since two of the readers must return exactly the clip's size: a 1920 x
    // 1080 picture under the default clip is read as 1920 x 1080.
    const QRect clip(QPoint(0, 0), clipSize.boundedTo(picture.size()));
    std::printf("%d x %d JPEG, clip %d x %d at the top left, %d rounds\n", picture.width(),
                picture.height(), clip.width(), clip.height(), rounds);

    for (const auto& file : files) {
        const std::string& name = file.first;
        const std::string& path = file.second;
        auto source = qtui::probePicture(path);
        if (!source) {
            std::fprintf(stderr, "%s: no picture\n", name.c_str());
            return 1;
        }
        // Affects the printed heading alone; the three readers run whatever it answers.
        const bool natural = qtui::naturalJpeg(source->header, clip, clip.size());
        Timing qt, own, whole;
        struct Reader {
            Timing* timing;
            std::function<bool()> read;
        } readers[] = {
            {&qt, [&] { return qtReader(path, clip); }},
            {&own, [&] { return ownReader(path, clip); }},
            {&whole, [&] { return wholeDecode(path, clip, source->shown); }},
        };
        // Shifts the starting reader by one each round: Qt, own, whole; then own, whole, Qt; then
        // whole, Qt, own. Over 15 rounds each goes first five times, so none gains steadily from
        // what the one before left in the caches.
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t i = 0; i < std::size(readers); ++i) {
                Reader& reader = readers[(i + std::size_t(r)) % std::size(readers)];
                QElapsedTimer t;
                t.start();
                // Leaves before the time is added, so a failed read never enters the medians.
                if (!reader.read()) {
                    std::fprintf(stderr, "%s: nothing decoded\n", name.c_str());
                    return 1;
                }
                reader.timing->add(t);
            }
        }
        std::printf("%s (%s):\n", name.c_str(),
                    natural ? "the program reads it with its own reader"
                            : "the program reads it with Qt's reader");
        qt.print("Qt's reader, clip, to RGB32");
        own.print("own reader, clip");
        whole.print("the program's decode of that part");
    }
    return 0;
}
