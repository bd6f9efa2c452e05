// A window with the real browser view whose picture workers are stuck in the kernel, as
// on a mount that stopped answering: it closes itself, and the test checks that the
// process then ends.
//
// view_exit_helper FOLDER: makes a fifo there that nothing ever writes to, holds one
// header worker and one decode worker in opening it, steps the view through that fifo and
// a picture, and closes its window.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <string>

#include "asan_options.h"
#include "browserview/browser_view.h"
#include "qt/browser/picture_pipeline.h"
#include "qt/browser/picture_workers.h"
#include "qt/browser/qt_browser_view.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: view_exit_helper FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    std::string fifo = folder + "/b.jpg";
    std::string picture = folder + "/a.jpg";
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        std::perror("mkfifo");
        return 2;
    }
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(QString::fromStdString(picture), "JPG");

    // The pipeline and the control outlive the window whose view shows them.
    qtui::PicturePipeline pictures;
    browserview::BrowserView control(nullptr, "WebBrwI");
    QWidget window;
    window.resize(320, 240);
    QWidget* view = qtui::createBrowserView(control, &window, pictures);
    (new QVBoxLayout(&window))->addWidget(view);
    window.show();

    static std::atomic<int> stuck{0};
    for (auto lane : {qtui::PictureWorkers::Lane::Header, qtui::PictureWorkers::Lane::Decode}) {
        qtui::PictureWorkers::instance().submit(lane, [fifo] {
            ++stuck;
            qtui::PictureWorkers::SystemCall call;
            // Without O_NONBLOCK: waits for a writer that never comes.
            int fd = ::open(fifo.c_str(), O_RDONLY);
            if (fd >= 0) {
                ::close(fd);
            }
        });
    }
    int completions = 0;
    control.onDocumentComplete = [&](const std::string&) { ++completions; };
    control.Navigate2(fifo);

    QTimer poll;
    bool pictureAsked = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stuck.load() < 2 || completions < 1) {
            return;
        }
        if (!pictureAsked) {
            pictureAsked = true;
            control.Navigate2(picture);
            return;
        }
        if (completions < 2) {
            return;
        }
        poll.stop();
        std::printf("stuck in the kernel: %d\nclosing\n", stuck.load());
        std::fflush(stdout);
        window.close();
    });
    poll.start(10);
    int rc = QApplication::exec();
    std::printf("ended\n");
    std::fflush(stdout);
    return rc;
}
