#include "qt/browser/picture_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace qtui {

namespace {

std::atomic<long long> finishedDecodes{0};

// Beyond this a picture is decoded smaller and scaled up when painted: a page may ask
// for any size, and Qt's reader refuses allocations above its own limit anyway.
constexpr qint64 kMaxDecodedBytes = 192LL * 1024 * 1024;

// Opens by the raw bytes of the path: QString file names would lose bytes that are not
// UTF-8.
bool openRaw(const std::string& path, QFile& file) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool turnsSideways(QImageIOHandler::Transformations t) {
    return (t & QImageIOHandler::TransformationRotate90) != 0;
}

}  // namespace

std::optional<QSize> readNaturalSize(const std::string& path) {
    try {
        QFile file;
        if (!openRaw(path, file)) {
            return std::nullopt;
        }
        QImageReader reader(&file);
        QSize stored = reader.size();
        if (!stored.isValid() || stored.isEmpty()) {
            return std::nullopt;
        }
        return turnsSideways(reader.transformation()) ? stored.transposed() : stored;
    } catch (...) {
        return std::nullopt;
    }
}

QImage decodePicture(const std::string& path, QSize target) {
    QImage image;
    try {
        QFile file;
        if (openRaw(path, file) && target.width() > 0 && target.height() > 0) {
            QImageReader reader(&file);
            reader.setAutoTransform(true);
            QSize stored = reader.size();
            if (stored.isValid() && !stored.isEmpty()) {
                bool sideways = turnsSideways(reader.transformation());
                QSize natural = sideways ? stored.transposed() : stored;
                QSize want(std::min(target.width(), natural.width()),
                           std::min(target.height(), natural.height()));
                qint64 bytes = 4LL * want.width() * want.height();
                if (bytes > kMaxDecodedBytes) {
                    double shrink = std::sqrt(double(kMaxDecodedBytes) / double(bytes));
                    want = QSize(std::max(1, int(want.width() * shrink)),
                                 std::max(1, int(want.height() * shrink)));
                }
                // The reader scales before it turns the picture.
                QSize scaled = sideways ? want.transposed() : want;
                if (scaled != stored) {
                    reader.setScaledSize(scaled);
                }
                if (!reader.read(&image)) {
                    image = QImage();
                }
            }
        }
    } catch (...) {
        image = QImage();
    }
    ++finishedDecodes;
    return image;
}

PictureCache& PictureCache::instance() {
    static PictureCache cache;
    return cache;
}

PictureCache::PictureCache() : cache_(kDefaultPictureBudget) {}

QImage PictureCache::find(const QString& key) const {
    const QImage* image = cache_.object(key);
    return image != nullptr ? *image : QImage();
}

void PictureCache::insert(const QString& key, const QImage& image) {
    // A picture larger than the whole budget is refused here; the page showing it keeps
    // its own reference, so it is still drawn.
    cache_.insert(key, new QImage(image), image.sizeInBytes());
}

void PictureCache::setBudget(qint64 bytes) {
    cache_.setMaxCost(std::max<qint64>(0, bytes));
}

QString pictureKey(const std::string& path, QSize target) {
    return QString::number(target.width()) + QLatin1Char('x') + QString::number(target.height()) +
           QLatin1Char(' ') + QString::fromLatin1(QByteArray::fromStdString(path).toHex());
}

namespace {
QPointer<QThreadPool> pool;

void finishDecodes() {
    if (!pool.isNull()) {
        pool->waitForDone();
    }
}
}  // namespace

QThreadPool& decodePool() {
    if (pool.isNull()) {
        // Owned by the application; decodes still running finish as the application
        // ends, before Qt's image plugins go away.
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 4));
        qAddPostRoutine(finishDecodes);
    }
    return *pool;
}

long long decodesFinished() {
    return finishedDecodes.load();
}

}  // namespace qtui
