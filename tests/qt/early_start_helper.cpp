// The first picture begun before the toolkit, on the picture workers, and the toolkit
// started only once that decode has surely run: the program's main thread must still be
// the toolkit's. Exits 0 when it is, 1 when the toolkit took a worker for its main thread.
//
// early_start_helper PICTURE (a JPEG that Qt's reader reads: a progressive one)

#include <QCoreApplication>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "asan_options.h"
#include "qt/browser/picture_executor.h"
#include "qt/browser/picture_store.h"

namespace {
std::atomic<bool> notMainThread{false};
}  // namespace

int main(int argc, char** argv) {
    // The toolkit says so as the application starts, when a thread other than the one
    // making it was the first to ask for the toolkit's thread data.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QLatin1String("not created in the main() thread"))) {
            notMainThread = true;
        }
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    if (argc < 2) {
        std::fprintf(stderr, "usage: early_start_helper PICTURE\n");
        return 2;
    }
    const qtui::FirstPictureStart early = qtui::FirstPictureStart::begin(
        qtui::pictureWorkersExecutor(), argv[1], [] { return std::optional<QSize>(QSize(800, 600)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCoreApplication app(argc, argv);
    if (notMainThread) {
        std::fprintf(stderr, "the toolkit's main thread is not the program's\n");
        return 1;
    }
    return 0;
}
