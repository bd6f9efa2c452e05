// Memory of the real browser view while it shows big photographs.
//
// Reproduce:
//   make build
//   QT_QPA_PLATFORM=offscreen ./build/bench/qt/bench_view_memory [pictures] [big pictures]
//
// The corpus is made by a child process first (6000 x 4000 JPEGs, 24 megapixels, and
// 12240 x 8160 ones, 100 megapixels), so its memory never counts. Then, in a view of a
// maximised window on a 1920 x 1080 screen, and the way the program draws (at the natural
// size in windowed mode, fitted to the view in full-screen mode), it prints the resident
// memory (RSS) and its peak:
//   - at rest, one 24-megapixel picture shown;
//   - over a burst of 40 steps through the 24-megapixel pictures, one every 30 ms as a
//     held key repeats, until the last one is painted;
//   - over a walk through the 100-megapixel pictures, each one painted and, at its
//     natural size, scrolled to its far corner and painted again;
//   - over 6 rounds of steps through a folder of an animated GIF of 1000 x 1000 with 60
//     frames, a top-down BMP of 6000 x 6000 and a small top-down BMP (a negative
//     height), each step painted; the budget holds when this stays near the others.
// A phase marked "not shown" ended on something else than a picture over the view (the
// placeholder of a picture that could not be decoded, say).
// The peak is the kernel's high-water mark, reset before each phase.

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browserview/browser_view.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/picture_pipeline.h"
#include "qt/browser/qt_browser_view.h"

namespace {

using bench::runUntil;

constexpr int kViewWidth = 1912;
constexpr int kViewHeight = 1020;
constexpr int kBurstSteps = 40;
constexpr int kBurstIntervalMs = 30;

struct Corpus {
    std::vector<std::string> photos;
    std::vector<std::string> big;
    std::vector<std::string> mixed;  // the GIF and the two BMPs
};

void le16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void le32(std::string& out, std::uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

// Codes 8 bits wide and a clear code every 100 pixels: nothing to compress, each frame
// one colour.
void writeAnimatedGif(const std::string& path, int side, int frames) {
    std::ofstream out(path, std::ios::binary);
    std::string head = "GIF89a";
    le16(head, unsigned(side));
    le16(head, unsigned(side));
    head += char(0xF6);
    head += '\0';
    head += '\0';
    for (int i = 0; i < 128; ++i) {
        head += char(i * 2);
        head += char(255 - i * 2);
        head += char((i * 37) % 256);
    }
    head += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    le16(head, 0);
    head += '\0';
    out << head;
    for (int f = 0; f < frames; ++f) {
        std::string frame = "\x21\xF9\x04";
        frame += '\0';
        le16(frame, 4);
        frame += '\0';
        frame += '\0';
        frame += ',';
        le16(frame, 0);
        le16(frame, 0);
        le16(frame, unsigned(side));
        le16(frame, unsigned(side));
        frame += '\0';
        frame += char(7);
        std::string codes(1, char(128));
        const long long pixels = (long long)side * side;
        for (long long i = 0; i < pixels; ++i) {
            if (i % 100 == 0 && i > 0) {
                codes += char(128);
            }
            codes += char(f % 128);
        }
        codes += char(129);
        for (std::size_t i = 0; i < codes.size(); i += 255) {
            const std::string block = codes.substr(i, 255);
            frame += char(block.size());
            frame += block;
        }
        frame += '\0';
        out << frame;
    }
    out << ';';
}

// A 24-bit BMP stored top-down (a negative height).
void writeTopDownBmp(const std::string& path, int w, int h) {
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t row = std::uint32_t((w * 3 + 3) / 4 * 4);
    std::string head = "BM";
    le32(head, 54 + row * std::uint32_t(h));
    le32(head, 0);
    le32(head, 54);
    le32(head, 40);
    le32(head, std::uint32_t(w));
    le32(head, std::uint32_t(-h));
    le16(head, 1);
    le16(head, 24);
    le32(head, 0);
    le32(head, row * std::uint32_t(h));
    le32(head, 2835);
    le32(head, 2835);
    le32(head, 0);
    le32(head, 0);
    out << head;
    std::string line(row, '\0');
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            line[std::size_t(x) * 3] = char(x * 255 / w);
            line[std::size_t(x) * 3 + 1] = char(y * 255 / h);
            line[std::size_t(x) * 3 + 2] = char(128);
        }
        out.write(line.data(), std::streamsize(line.size()));
    }
}

// Smooth shapes with grain on top: it compresses like a photograph.
void writePicture(const QString& path, int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(seed) * 7919u + 1u);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            quint32 noise = random.generate();
            int grain = int(noise & 63u) - 32;
            int r = (x * 255 / width + seed * 40) % 256;
            int g = (y * 255 / height + ((x / 300) % 2) * 40) % 256;
            int b = ((x + y) * 255 / (width + height) + seed * 90) % 256;
            line[x] = qRgb(std::clamp(r + grain, 0, 255), std::clamp(g + grain, 0, 255),
                           std::clamp(b + grain, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360u)), 160, 220));
        painter.setPen(QPen(Qt::black, 6));
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)),
                            random.bounded(200, 900), random.bounded(200, 900));
    }
    painter.setPen(Qt::white);
    painter.setFont(QFont("Sans", height / 14));
    painter.drawText(image.rect(), Qt::AlignCenter, QString("Quadrivo %1").arg(seed + 1));
    painter.end();
    image.save(path, "JPG", 92);
}

// Made in a child process, which ends before anything is measured.
bool makeCorpus(const QString& dir, int photos, int big, Corpus& corpus) {
    struct Job {
        QString path;
        int width, height, seed;
    };
    std::vector<Job> jobs;
    for (int i = 0; i < photos; ++i) {
        jobs.push_back(
            {dir + QString("/foto %1.jpg").arg(i + 1, 2, 10, QChar('0')), 6000, 4000, i});
    }
    for (int i = 0; i < big; ++i) {
        jobs.push_back({dir + QString("/grande %1.jpg").arg(i + 1), 12240, 8160, 100 + i});
    }
    for (const Job& j : jobs) {
        (j.width == 6000 ? corpus.photos : corpus.big)
            .push_back(QFile::encodeName(j.path).toStdString());
    }
    pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        int argc = 1;
        char name[] = "corpus";
        char* argv[] = {name, nullptr};
        QGuiApplication app(argc, argv);
        QThreadPool::globalInstance()->setMaxThreadCount(4);
        QtConcurrent::blockingMap(
            jobs, [](const Job& j) { writePicture(j.path, j.width, j.height, j.seed); });
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::string folder = QFile::encodeName(dir).toStdString();
    corpus.mixed = {folder + "/mosso.gif", folder + "/grande.bmp", folder + "/piccola.bmp"};
    writeAnimatedGif(corpus.mixed[0], 1000, 60);
    writeTopDownBmp(corpus.mixed[1], 6000, 6000);
    writeTopDownBmp(corpus.mixed[2], 64, 48);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::atol(line.c_str() + key.size());
        }
    }
    return -1;
}

// Whether the view shows a picture over most of its area, rather than the small
// placeholder of a picture that could not be decoded.
bool pictureShown(QWidget* view) {
    QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    long long covered = 0;
    for (int y = 0; y < shot.height(); y += 4) {
        for (int x = 0; x < shot.width(); x += 4) {
            QRgb p = shot.pixel(x, y);
            covered += p != qRgb(255, 255, 255) && p != qRgb(0xc0, 0xc0, 0xc0) ? 1 : 0;
        }
    }
    return covered * 16 * 2 > (long long)shot.width() * shot.height();
}

double rssMb() {
    return double(statusKb("VmRSS")) / 1024.0;
}
double peakMb() {
    return double(statusKb("VmHWM")) / 1024.0;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void idle(int ms) {
    runUntil([] { return false; }, ms);
}

// One mode in a process of its own, so that each starts from nothing.
int measure(int argc, char** argv, const Corpus& corpus, bool fitted) {
    QApplication app(argc, argv);
    const char* name = fitted ? "fitted" : "natural";
    qtui::PicturePipeline pictures;
    browserview::BrowserView control(nullptr, "WebBrwI");
    auto* view =
        static_cast<qtui::BrowserWidget*>(qtui::createBrowserView(control, nullptr, pictures));
    view->resize(kViewWidth, kViewHeight);
    view->show();
    idle(200);
    std::printf("%-10s %-34s %10.0f %10.0f\n", name, "view shown, no picture yet", peakMb(),
                rssMb());

    int completions = 0;
    bench::drawAsTheProgramDoes(control, fitted, QSize(kViewWidth, kViewHeight), completions);
    bool painted = false;
    QObject::connect(view, &qtui::BrowserWidget::picturesPainted, [&] { painted = true; });
    auto show = [&](const std::string& path) {
        int before = completions;
        painted = false;
        control.Navigate2(path);
        return runUntil([&] { return completions > before && painted; }, 60000) &&
               pictureShown(view);
    };

    bool allShown = true;
    resetPeak();
    bool ok = show(corpus.photos[0]);
    idle(1000);
    double rest = rssMb();
    std::printf("%-10s %-34s %10.0f %10.0f %s\n", name, "rest, one 24-MP picture", peakMb(), rest,
                ok ? "" : "(not shown)");
    allShown = allShown && ok;

    resetPeak();
    painted = false;
    int before = completions;
    for (int step = 1; step <= kBurstSteps; ++step) {
        control.Navigate2(corpus.photos[std::size_t(step) % corpus.photos.size()]);
        idle(kBurstIntervalMs);
    }
    ok = runUntil([&] { return completions > before && painted && view->settled(); }, 60000) &&
         pictureShown(view);
    double burst = peakMb();
    idle(1000);
    std::printf("%-10s %-34s %10.0f %10.0f %s\n", name, "burst of 40 steps, 24-MP", burst, rssMb(),
                ok ? "" : "(not shown)");
    allShown = allShown && ok;

    resetPeak();
    QElapsedTimer walk;
    walk.start();
    for (const std::string& path : corpus.big) {
        ok = show(path);
        allShown = allShown && ok;
        if (!fitted) {
            painted = false;
            control.GetDocument().scrollTo(1 << 20, 1 << 20);
            ok = runUntil([&] { return painted; }, 60000) && pictureShown(view);
            allShown = allShown && ok;
        }
    }
    double walkPeak = peakMb();
    idle(1000);
    std::printf("%-10s %-34s %10.0f %10.0f %s(%.1f s)\n", name, "walk through 100-MP", walkPeak,
                rssMb(), allShown ? "" : "(not all shown) ", double(walk.elapsed()) / 1000.0);
    resetPeak();
    bool mixedShown = true;
    for (int round = 0; round < 6; ++round) {
        for (const std::string& path : corpus.mixed) {
            int before = completions;
            painted = false;
            control.Navigate2(path);
            mixedShown =
                runUntil([&] { return completions > before && painted; }, 60000) && mixedShown;
            idle(300);
            if (round == 0) {
                std::printf("%-10s   %-32s %10.0f %10.0f\n", name,
                            QFileInfo(QString::fromStdString(path)).fileName().toUtf8().constData(),
                            peakMb(), rssMb());
            }
        }
    }
    double mixedPeak = peakMb();
    idle(1000);
    std::printf("%-10s %-34s %10.0f %10.0f %s\n", name, "GIF of 60 frames and BMPs, 6 rounds",
                mixedPeak, rssMb(), mixedShown ? "" : "(not all painted)");
    std::printf("%-10s goals: burst peak under 250 MB %s, at rest under 150 MB %s\n", name,
                burst < 250 ? "met" : "NOT met", rest < 150 ? "met" : "NOT met");
    std::fflush(stdout);
    delete view;
    return allShown ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    int photos = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
    int big = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QTemporaryDir dir;
    Corpus corpus;
    std::printf("making %d pictures of 6000x4000 and %d of 12240x8160 in %s ...\n", photos, big,
                qPrintable(dir.path()));
    std::fflush(stdout);
    if (!dir.isValid() || !makeCorpus(dir.path(), photos, big, corpus)) {
        std::fprintf(stderr, "the corpus could not be made\n");
        return 1;
    }
    std::printf("\nview %dx%d\n%-10s %-34s %10s %10s\n", kViewWidth, kViewHeight, "mode", "phase",
                "peak(MB)", "RSS(MB)");
    std::fflush(stdout);
    int rc = 0;
    for (bool fitted : {false, true}) {
        pid_t child = fork();
        if (child == 0) {
            _exit(measure(argc, argv, corpus, fitted));
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            rc = 1;
        }
    }
    return rc;
}
