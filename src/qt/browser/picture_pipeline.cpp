#include "qt/browser/picture_pipeline.h"

#include <malloc.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <mutex>

#include "qt/display_size.h"

namespace qtui {

namespace {

// Blocks this large and above are mapped from the kernel each time and given back when
// freed.
constexpr int kLargeBlock = 1024 * 1024;

void setUpProcessOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // One figure for the reader's own limit and the budget: a decode the budget
        // allows is never refused by the reader, and nothing beyond it is allocated.
        QImageReader::setAllocationLimit(int(kPictureBudget / (1024 * 1024)));
        // Pictures are large blocks made and let go all the time, on several threads. The
        // C library would soon keep such blocks in its own heaps once freed, and the
        // process would stay as large as its busiest moment: from the kernel and back to
        // it, the memory a program at rest holds is the memory its pictures take.
        mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    });
}

}  // namespace

PicturePipeline::PicturePipeline(PictureExecutor& executor) : jobs_(cache_, executor) {
    setUpProcessOnce();
}

namespace {

// Named as the program will name it: its folder as the system spells it once it is the
// current directory, then the file's name. A relative name or a folder reached through a
// link would be another key, and the view would decode the picture again while the
// window waited for this one.
std::string firstPictureName(const std::string& path) {
    std::string absolute =
        path[0] == '/' ? path : QFile::encodeName(QDir::currentPath()).toStdString() + "/" + path;
    const std::string::size_type slash = absolute.rfind('/');
    const QString folder = QFile::decodeName(QByteArray::fromStdString(absolute.substr(0, slash)));
    const QString canonical = QDir(folder.isEmpty() ? QStringLiteral("/") : folder).canonicalPath();
    if (!canonical.isEmpty()) {
        absolute = (canonical == QLatin1String("/") ? std::string()
                                                    : QFile::encodeName(canonical).toStdString()) +
                   absolute.substr(slash);
    }
    return absolute;
}

}  // namespace

void PicturePipeline::requestFirstPicture(const std::string& path, const FirstPictureStart& early) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || path.empty()) {
        return;
    }
    const qreal ratio = screen->devicePixelRatio();
    const QSize size = screen->availableGeometry().size() * ratio;
    // Named once: naming asks the file system for the folder's own spelling.
    const std::string name =
        !early.path_.empty() && early.given_ == path ? early.path_ : firstPictureName(path);
    jobs_.decodeFirstPicture(name, ratio, size, early);
}

FirstPictureStart PicturePipeline::startFirstPicture(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const std::string name = firstPictureName(path);
    FirstPictureStart start;
    if (localX11Display()) {
        setUpProcessOnce();
        start = FirstPictureStart::begin(pictureWorkersExecutor(), name, localDisplaySize);
    }
    start.given_ = path;
    start.path_ = name;
    return start;
}

}  // namespace qtui
