// The first picture begun before the toolkit, on the picture workers, and the toolkit
// started only once that decode has surely run: the program's main thread must still be
// the toolkit's. Exits 0 when it is, 1 when the toolkit took a worker for its main thread.
//
// early_start_helper PICTURE (a JPEG that Qt's reader reads: a progressive one)

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <thread>

#include "asan_options.h"
#include "main_thread_watch.h"
#include "qt/browser/picture_executor.h"
#include "qt/browser/picture_store.h"

int main(int argc, char** argv) {
    watchTheToolkitsMainThread();
    if (argc < 2) {
        std::fprintf(stderr, "usage: early_start_helper PICTURE\n");
        return 2;
    }
    const qtui::FirstPictureStart early = qtui::FirstPictureStart::begin(
        qtui::pictureWorkersExecutor(), argv[1], [] { return std::optional<QSize>(QSize(800, 600)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCoreApplication app(argc, argv);
    if (toolkitTookAnotherMainThread()) {
        std::fprintf(stderr, "the toolkit's main thread is not the program's\n");
        return 1;
    }
    return 0;
}
