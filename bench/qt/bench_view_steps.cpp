// Stepping the real browser view through 24-megapixel JPEGs.
//
// Reproduce:
//   cmake -S . -B build-view -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-view -j8 --target bench_view_steps
//   QT_QPA_PLATFORM=offscreen ./build-view/bench/qt/bench_view_steps [pictures] [rounds]
//   QT_QPA_PLATFORM=offscreen ./build-view/bench/qt/bench_view_steps [pictures] [rounds]
//   --full-screen
//
// For every step it prints the time from Navigate2 until the new picture has been
// painted, and the longest the user-interface thread was blocked meanwhile (the largest
// gap between ticks of a 1 ms timer, so a gap of about 1 ms means no block at all).
// Each round runs the steps the way the program draws: fitted to the view, as the
// full-screen fit writes it, and at the natural size, as windowed mode writes it.
// With --full-screen the whole program steps instead: its window in full-screen state,
// each picture fitted to the screen by the program's own fit, stepped by the forward
// command; it also prints the bytes the decoded pictures take, which tell the size they
// were decoded at. The offscreen screen is 800 x 800 unless a configuration file gives
// another, e.g. QT_QPA_PLATFORM=offscreen:configfile=screen.json with
//   {"screens": [{"name": "s", "x": 0, "y": 0, "width": 1920, "height": 1080}]}

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "browserview/browser_view.h"
#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/picture_pipeline.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/qt_browser_view.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"

namespace {

using bench::runUntil;
using bench::StallMeter;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 960;

// Smooth shapes with grain on top: it compresses like a photograph, several megabytes.
void writePicture(const QString& path, int seed) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(seed) * 7919u + 1u);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            quint32 noise = random.generate();
            int grain = int(noise & 63u) - 32;
            int tint = int((noise >> 8) & 15u) - 8;
            int r = (x * 255 / kWidth + seed * 40) % 256;
            int g = (y * 255 / kHeight + ((x / 300) % 2) * 40) % 256;
            int b = ((x + y) * 255 / (kWidth + kHeight) + seed * 90) % 256;
            line[x] = qRgb(std::clamp(r + grain + tint, 0, 255), std::clamp(g + grain, 0, 255),
                           std::clamp(b + grain - tint, 0, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360u)), 160, 220));
        painter.setPen(QPen(Qt::black, 6));
        painter.drawEllipse(QPointF(random.bounded(kWidth), random.bounded(kHeight)),
                            random.bounded(200, 900), random.bounded(200, 900));
    }
    painter.setPen(Qt::white);
    painter.setFont(QFont("Sans", 300));
    painter.drawText(image.rect(), Qt::AlignCenter, QString("Quadrivo %1").arg(seed + 1));
    painter.end();
    image.save(path, "JPG", 95);
}

// Nothing in the full-screen run asks the user anything or throws anything away.
class NoDialog : public platform::FileDialog {
  public:
    platform::FileDialogResult openFile(const platform::FileDialogRequest&) override { return {}; }
};
class NoMessages : public platform::MessageBox {
  public:
    platform::MessageAnswer show(const platform::MessageRequest&) override {
        return platform::MessageAnswer::Ok;
    }
};
class NoTrash : public platform::Trash {
  public:
    platform::TrashedFile recycle(const std::string&) override { return {}; }
    void restore(const platform::TrashedFile&) override {}
};

// The program in full-screen mode, stepping through the pictures of its folder.
int runFullScreen(const std::vector<QString>& paths, int rounds) {
    qtui::QtWindowSystem windows;
    platform::StdFileSystem files;
    NoTrash trash;
    NoDialog dialog;
    NoMessages messages;
    qtui::QtEventPump events;
    platform::SteadyClock clock;
    qtui::QtScheduler scheduler;
    qtui::QtScreen screen;
    qtui::QtLocale locale;
    platform::Platform platform{files, trash,     dialog, messages, events,
                                clock, scheduler, screen, locale,   windows};
    int result = 0;
    {
        quadrivo::Form1 form(platform);
        form.start(QFile::encodeName(paths.front()).toStdString());
        auto* view =
            static_cast<qtui::BrowserWidget*>(windows.binding(form)->widgetFor(form.WebBrwI));
        bool painted = false;
        QObject::connect(view, &qtui::BrowserWidget::picturesPainted, [&] { painted = true; });
        runUntil([&] { return painted; }, 20000);
        form.menuFit_Click();
        runUntil([] { return false; }, 200);
        std::printf("\nfull screen: window %dx%d, view %dx%d, room for the picture %dx%d\n",
                    form.innerWidth(), form.innerHeight(), form.WebBrwI.width(),
                    form.WebBrwI.height(), int(form.AvailW), int(form.AvailH));

        StallMeter stalls;
        double worstBlock = 0;
        double worstStep = 0;
        std::printf("%-8s %-12s %10s %12s %14s %10s\n", "round", "picture", "drawn", "painted(ms)",
                    "max block(ms)", "cache(MB)");
        for (int round = 1; round <= rounds; ++round) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                runUntil([] { return false; }, 20);
                windows.pictures().cache().clear();
                painted = false;
                stalls.reset();
                QElapsedTimer t;
                t.start();
                if (i == 0) {
                    form.DoveShow.userPick(0);  // back to the first: the jump by name
                } else {
                    form.menuSAvanti_Click();
                }
                const std::string path = QFile::encodeName(paths[i]).toStdString();
                bool ok = runUntil(
                    [&] {
                        return painted && form.imageView.ImgHtml.find(browserview::fileUrl(path)) !=
                                              std::string::npos;
                    },
                    20000);
                double ms = double(t.nsecsElapsed()) / 1e6;
                double block = stalls.worstMs();
                worstBlock = std::max(worstBlock, block);
                worstStep = std::max(worstStep, ms);
                std::printf(
                    "%-8d %-12s %10s %12.1f %14.1f %10.1f%s\n", round,
                    qPrintable(QFileInfo(paths[i]).fileName()),
                    qPrintable(QString("%1x%2").arg(form.imageView.FitW).arg(form.imageView.FitH)),
                    ms, block, double(windows.pictures().cache().used()) / 1e6,
                    ok ? "" : "  (timed out)");
                std::fflush(stdout);
                if (!ok) {
                    result = 1;
                }
            }
        }
        std::printf(
            "\nslowest step %.1f ms; longest block of the user-interface thread %.1f ms: "
            "goal of no block over 50 ms %s\n",
            worstStep, worstBlock, worstBlock <= 50 ? "met" : "NOT met");
        windows.detachAll();
        scheduler.detachAll();
    }
    qtui::waitForPictureWorkers();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    bool fullScreen = false;
    std::vector<const char*> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--full-screen") {
            fullScreen = true;
        } else {
            numbers.push_back(argv[i]);
        }
    }
    int pictures = numbers.size() > 0 ? std::max(2, std::atoi(numbers[0])) : 5;
    int rounds = numbers.size() > 1 ? std::max(1, std::atoi(numbers[1])) : 2;

    QTemporaryDir dir;
    std::vector<QString> paths;
    for (int i = 0; i < pictures; ++i) {
        paths.push_back(dir.filePath(QString("foto %1.jpg").arg(i + 1, 2, 10, QChar('0'))));
    }
    std::printf("generating %d pictures of %dx%d in %s ...\n", pictures, kWidth, kHeight,
                qPrintable(dir.path()));
    std::fflush(stdout);
    std::vector<int> seeds(paths.size());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        seeds[i] = int(i);
    }
    QtConcurrent::blockingMap(seeds,
                              [&](int seed) { writePicture(paths[std::size_t(seed)], seed); });
    for (const QString& p : paths) {
        std::printf("  %s  %.1f MB\n", qPrintable(QFileInfo(p).fileName()),
                    double(QFileInfo(p).size()) / 1e6);
    }

    if (fullScreen) {
        return runFullScreen(paths, rounds);
    }

    qtui::PicturePipeline pipeline;
    browserview::BrowserView control(nullptr, "WebBrwI");
    auto* view =
        static_cast<qtui::BrowserWidget*>(qtui::createBrowserView(control, nullptr, pipeline));
    view->resize(kViewWidth, kViewHeight);
    view->show();
    runUntil([] { return false; }, 100);

    bool fitted = true;
    int completions = 0;
    bench::drawAsTheProgramDoes(control, fitted, QSize(kViewWidth, kViewHeight), completions);
    bool painted = false;
    QObject::connect(view, &qtui::BrowserWidget::picturesPainted, [&] { painted = true; });

    StallMeter stalls;
    double worstBlock = 0;
    double worstStep = 0;
    std::printf("\n%-8s %-6s %-12s %12s %14s %10s\n", "round", "mode", "picture", "painted(ms)",
                "max block(ms)", "cache(MB)");
    for (int round = 1; round <= rounds; ++round) {
        for (bool mode : {true, false}) {
            fitted = mode;
            for (const QString& p : paths) {
                std::string path = QFile::encodeName(p).toStdString();
                int before = completions;
                runUntil([] { return false; }, 20);  // settle between steps
                painted = false;
                stalls.reset();
                QElapsedTimer t;
                t.start();
                control.Navigate2(path);
                bool ok = runUntil([&] { return completions > before && painted; }, 20000);
                double ms = double(t.nsecsElapsed()) / 1e6;
                double block = stalls.worstMs();
                worstBlock = std::max(worstBlock, block);
                worstStep = std::max(worstStep, ms);
                std::printf("%-8d %-6s %-12s %12.1f %14.1f %10.1f%s\n", round,
                            mode ? "fitted" : "full", qPrintable(QFileInfo(p).fileName()), ms,
                            block, double(pipeline.cache().used()) / 1e6,
                            ok ? "" : "  (timed out)");
                std::fflush(stdout);
            }
        }
    }

    // A strip of every picture as a 50 x 50 link, as the thumbnail page shows them.
    std::string page = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
    for (const QString& p : paths) {
        std::string path = QFile::encodeName(p).toStdString();
        page += "<br><A HREF=\"" + path + "\" ><IMG src=\"" + path + "\" WIDTH=50 HEIGHT=50><br>";
    }
    page += "</BODY></HTML>";
    browserview::BrowserView stripControl(nullptr, "WebBrwT");
    auto* strip =
        static_cast<qtui::BrowserWidget*>(qtui::createBrowserView(stripControl, nullptr, pipeline));
    strip->resize(105, kViewHeight);
    strip->show();
    runUntil([] { return false; }, 50);
    bool stripPainted = false;
    QObject::connect(strip, &qtui::BrowserWidget::picturesPainted, [&] { stripPainted = true; });
    stalls.reset();
    QElapsedTimer t;
    t.start();
    stripControl.GetDocument().activeElement().setInnerHTML(page);
    runUntil([&] { return stripPainted; }, 20000);
    double stripMs = double(t.nsecsElapsed()) / 1e6;
    double stripBlock = stalls.worstMs();
    worstBlock = std::max(worstBlock, stripBlock);
    std::printf("%-8s %-6s %-12s %12.1f %14.1f\n", "strip", "50x50",
                qPrintable(QString("%1 links").arg(pictures)), stripMs, stripBlock);

    std::printf(
        "\nslowest step %.1f ms; longest block of the user-interface thread %.1f ms: "
        "goal of no block over 50 ms %s\n",
        worstStep, worstBlock, worstBlock <= 50 ? "met" : "NOT met");
    delete strip;
    delete view;
    qtui::waitForPictureWorkers();
    return 0;
}
