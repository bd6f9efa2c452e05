// What turning a picture costs where the program applies the header's orientation itself
// (the decoder is told nothing about it), against Qt's reader turning it on its own.
//
//   build/bench/qt/bench_orientation [width height [runs]]
//
// Decodes a generated JPEG of width x height whole, stored with EXIF orientation 1, 3, 6
// and 8, through the program's decode and through QImageReader with autotransform; prints
// the median milliseconds of each.

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "qt/browser/picture_store.h"

namespace {

QByteArray withOrientation(const QByteArray& jpeg, int orientation) {
    const char app1[] = {
        '\xFF', '\xE1', 0x00, 0x22, 'E',  'x',  'i',  'f',  0x00, 0x00,
        'M',    'M',    0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,
        0x01,   0x12,   0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, char(orientation),
        0x00,   0x00,   0x00, 0x00, 0x00, 0x00};
    return jpeg.left(2) + QByteArray(app1, sizeof app1) + jpeg.mid(2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int w = argc > 2 ? std::atoi(argv[1]) : 4000;
    const int h = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 9;
    const QByteArray jpeg = bench::checkeredJpeg(w, h);
    QTemporaryDir dir;
    std::printf("%d x %d JPEG, median of %d runs, ms\n", w, h, runs);
    std::printf("orientation  program  qt-autotransform\n");
    for (int o : {1, 3, 6, 8}) {
        const QString file = dir.filePath(QString("o%1.jpg").arg(o));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(withOrientation(jpeg, o));
        out.close();
        const std::string path = file.toStdString();
        const QSize shown = o >= 5 ? QSize(h, w) : QSize(w, h);
        std::vector<double> ours, qts;
        for (int r = 0; r < runs; ++r) {
            // Each way first in turn, so that neither always finds the other's freed memory.
            QElapsedTimer t;
            auto program = [&] {
                t.start();
                qtui::Decoded d = qtui::decodePicture({path, shown, {}});
                ours.push_back(double(t.nsecsElapsed()) / 1e6);
                return d.image.size() == shown;
            };
            auto qt = [&] {
                t.start();
                QImageReader reader(file);
                reader.setAutoTransform(true);
                QImage q = reader.read().convertToFormat(QImage::Format_RGB32);
                qts.push_back(double(t.nsecsElapsed()) / 1e6);
            };
            if (r % 2 == 0) {
                qt();
            }
            if (!program()) {
                std::fprintf(stderr, "the program decoded another size\n");
                return 1;
            }
            if (r % 2 == 1) {
                qt();
            }
        }
        std::printf("%11d  %7.1f  %16.1f\n", o, bench::median(ours), bench::median(qts));
    }
    return 0;
}
