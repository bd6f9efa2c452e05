// What converting a picture tagged with an ICC profile to sRGB adds to a decode, as a step
// to it decodes: the program's decode of a generated JPEG, untagged and tagged Adobe RGB,
// at its natural size and fitted to a 1920 x 1080 screen.
//
//   build/bench/qt/bench_colour [width height [runs]]

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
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

QByteArray withProfile(const QByteArray& jpeg, const QColorSpace& space) {
    QByteArray app2 = QByteArray("ICC_PROFILE\0\x01\x01", 14) + space.iccProfile();
    QByteArray segment("\xFF\xE2", 2);
    segment += char((app2.size() + 2) >> 8);
    segment += char((app2.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + app2 + jpeg.mid(2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int w = argc > 2 ? std::atoi(argv[1]) : 4000;
    const int h = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 9;
    const QByteArray jpeg = bench::checkeredJpeg(w, h);
    QTemporaryDir dir;
    const std::string plain = bench::writeFile(dir, "plain.jpg", jpeg);
    const std::string tagged =
        bench::writeFile(dir, "adobe.jpg", withProfile(jpeg, QColorSpace::AdobeRgb));
    const QSize fitted = QSize(w, h).scaled(1920, 1080, Qt::KeepAspectRatio);
    std::printf("%d x %d JPEG, median of %d runs, ms\n", w, h, runs);
    std::printf("%-10s  %9s  %9s\n", "size", "untagged", "adobe-rgb");
    for (QSize target : {QSize(w, h), fitted}) {
        std::vector<double> a, b;
        for (int r = 0; r < runs; ++r) {
            for (int which = 0; which < 2; ++which) {
                const bool first = (r + which) % 2 == 0;
                QElapsedTimer t;
                t.start();
                qtui::Decoded d = qtui::decodePicture({first ? plain : tagged, target, {}});
                (first ? a : b).push_back(double(t.nsecsElapsed()) / 1e6);
                if (d.image.isNull()) {
                    std::fprintf(stderr, "nothing decoded\n");
                    return 1;
                }
            }
        }
        std::printf("%4dx%-5d  %9.1f  %9.1f\n", target.width(), target.height(), bench::median(a),
                    bench::median(b));
    }
    return 0;
}
