// The thumbnail strip of the real program over folders of 24-megapixel JPEGs.
//
//   bench/thumb_strip.sh [corpus folder]      # 100, 2,000 and 10,000 pictures
//   QT_QPA_PLATFORM=offscreen ./build/bench/qt/bench_thumb_strip --make-corpus DIR N
//   QT_QPA_PLATFORM=offscreen ./build/bench/qt/bench_thumb_strip --make-linked-corpus DIR N
//       (the same, the copies as hard links: 10,000 pictures in 12 MB)
//   QT_QPA_PLATFORM=offscreen ./build/bench/qt/bench_thumb_strip DIR/N
//
// With a folder, the program opens its first picture as from the command line, waits until
// the window has painted that picture and then a moment more, shows the strip (F2) and
// prints: the time the load took, the time from showing the strip until its first screen
// of thumbnails was painted with every thumbnail in view decoded, the
// same after jumping to the middle and to the end of the strip, the longest the
// user-interface thread was blocked meanwhile, how many pictures were decoded, the time
// from the key A until the strip shows the show without that picture, and the peak
// memory of the process before and after that key (the key's forward step decodes the
// next 24-megapixel picture in the image view). One folder per run, so the peaks are
// that folder's.

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browserview/browser_view.h"
#include "mainwindow/form1.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/picture_store.h"
#include "qt/guarded.h"
#include "qt/qt_platform.h"

namespace fs = std::filesystem;

namespace {

using bench::runUntil;
using bench::StallMeter;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Distinct pictures; the others are copies of them, which decode just the same.
constexpr int kDistinct = 32;

// A flat colour with a large number on it: 24 megapixels that compress to a few hundred
// kilobytes, so 10,000 of them fit on an ordinary disk.
void writePicture(const std::string& path, int seed) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 170, 210));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(QFont("Sans", 1400));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(seed + 1));
    painter.end();
    image.save(QString::fromStdString(path), "JPG", 85);
}

std::string pictureName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "foto %05d.jpg", i + 1);
    return name;
}

int makeCorpus(const std::string& dir, int count, bool linked) {
    const std::string done = dir + "/.complete";
    if (fs::exists(done)) {
        std::printf("%s: already there\n", dir.c_str());
        return 0;
    }
    fs::create_directories(dir);
    std::vector<int> seeds;
    for (int i = 0; i < std::min(count, kDistinct); ++i) {
        seeds.push_back(i);
    }
    QtConcurrent::blockingMap(seeds, [&](int i) { writePicture(dir + "/" + pictureName(i), i); });
    for (int i = kDistinct; i < count; ++i) {
        const std::string from = dir + "/" + pictureName(i % kDistinct);
        const std::string to = dir + "/" + pictureName(i);
        if (linked) {
            fs::remove(to);
            fs::create_hard_link(from, to);
        } else {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        }
    }
    std::ofstream(done) << count << "\n";
    std::printf("%s: %d pictures of %dx%d, %.0f KB each\n", dir.c_str(), count, kWidth, kHeight,
                double(fs::file_size(dir + "/" + pictureName(0))) / 1024.0);
    return 0;
}

// How long the window is left alone after its first picture is painted, before F2.
constexpr int kSettleMs = 300;

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc == 4 && (std::string(argv[1]) == "--make-corpus" ||
                      std::string(argv[1]) == "--make-linked-corpus")) {
        return makeCorpus(argv[2], std::max(1, std::atoi(argv[3])),
                          std::string(argv[1]) == "--make-linked-corpus");
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER | --make-[linked-]corpus FOLDER COUNT\n", argv[0]);
        return 2;
    }
    const std::string folder = fs::canonical(argv[1]).string();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() == ".jpg") {
            names.push_back(e.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        std::fprintf(stderr, "%s holds no pictures\n", folder.c_str());
        return 2;
    }

    qtui::QtPlatform platform;
    double loadMs = 0, firstMs = 0, middleMs = 0, endMs = 0, firstBlock = 0, scrollBlock = 0;
    double asideMs = 0, asideBlock = 0, stripPeak = 0;
    long long decodesFirst = 0, decodesAll = 0;
    bool ok = true;
    {
        quadrivo::Form1 form1(platform.get());
        StallMeter stalls;
        QElapsedTimer t;
        t.start();
        qtui::guarded([&] { form1.start(folder + "/" + names.front()); });
        runUntil([&] { return form1.showList.ShowTot() == static_cast<long long>(names.size()); },
                 60000);
        loadMs = double(t.nsecsElapsed()) / 1e6;

        auto* strip = dynamic_cast<qtui::BrowserWidget*>(form1.WebBrwT.engine());
        auto* view = dynamic_cast<qtui::BrowserWidget*>(form1.WebBrwI.engine());
        if (strip == nullptr || view == nullptr) {
            std::fprintf(stderr, "no strip or picture view\n");
            return 1;
        }
        // F2 comes from someone who has seen the picture: the window's first paint and
        // what it puts off until then (the hidden controls, the pictures ahead) are not
        // the strip's. A moment more lets the work posted after that paint end too.
        ok = runUntil([&] { return view->settled(); }, 60000) && ok;
        runUntil([] { return false; }, kSettleMs);
        // Painted with every thumbnail in view decoded, on the page of this show.
        auto settledOnShow = [&] {
            return strip->settled() &&
                   form1.WebBrwT.ReadyState() == browserview::kReadyStateComplete &&
                   form1.thumbStrip.HDocBrwT->activeElement().innerHTML() ==
                       form1.ThumbsList.text();
        };
        const long long decodesBefore = qtui::decodesFinished();
        stalls.reset();
        t.restart();
        qtui::guarded([&] { form1.menuThumb_Click(); });
        ok = runUntil(settledOnShow, 60000) && ok;
        firstMs = double(t.nsecsElapsed()) / 1e6;
        firstBlock = stalls.worstMs();
        decodesFirst = qtui::decodesFinished() - decodesBefore;

        for (double* ms : {&middleMs, &endMs}) {
            const long long height = form1.thumbStrip.HDocBrwT->bodyScrollHeight();
            const int y = ms == &middleMs ? int(height / 2) : int(height);
            stalls.reset();
            t.restart();
            form1.thumbStrip.HDocBrwT->scrollTo(0, y);
            runUntil([] { return false; }, 1);
            ok = runUntil(settledOnShow, 60000) && ok;
            *ms = double(t.nsecsElapsed()) / 1e6;
            scrollBlock = std::max(scrollBlock, stalls.worstMs());
        }
        decodesAll = qtui::decodesFinished() - decodesBefore;

        stripPeak = peakRssMb();
        // The key A: the current picture leaves the show and the strip gets the new page;
        // the image view decodes the next 24-megapixel picture meanwhile.
        const std::string page = form1.ThumbsList.text();
        stalls.reset();
        t.restart();
        qtui::guarded([&] { form1.Form_KeyDown('A', 0); });
        ok = runUntil([&] { return form1.ThumbsList.text() != page && settledOnShow(); }, 60000) &&
             ok;
        asideMs = double(t.nsecsElapsed()) / 1e6;
        asideBlock = stalls.worstMs();
        qtui::waitForPictureWorkers();
        platform.shutdown();
    }
    std::printf(
        "%6zu pictures: load %7.1f ms | first screen %6.1f ms (%lld decoded) | middle %6.1f ms "
        "| end %6.1f ms | %lld decoded in all | longest block: showing %5.1f ms, scrolling %5.1f "
        "ms | peak %6.1f MB | key A %6.1f ms, block %5.1f ms, peak %6.1f MB%s\n",
        names.size(), loadMs, firstMs, decodesFirst, middleMs, endMs, decodesAll, firstBlock,
        scrollBlock, stripPeak, asideMs, asideBlock, peakRssMb(), ok ? "" : "  (timed out)");
    return ok ? 0 : 1;
}
