#pragma once

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <optional>
#include <string>

namespace qtui {

// The size a picture is shown at when its file names no picture that can be read.
constexpr int kPlaceholderWidth = 120;
constexpr int kPlaceholderHeight = 90;

// The picture's natural size as shown (EXIF orientation applied), from the file header
// alone; nothing when the file cannot be opened or its header read. The path is the
// file system's bytes, so a name that is not UTF-8 still opens.
std::optional<QSize> readNaturalSize(const std::string& path);

// Decodes the picture for drawing at `target` device pixels (orientation applied):
// the reader scales while decoding (JPEG decodes at 1/2, 1/4, 1/8 directly), never
// beyond the natural size and never beyond a memory cap, so the result may be smaller
// than asked and is then scaled when painted. A null image when it cannot be decoded.
// Safe on any thread; never throws.
QImage decodePicture(const std::string& path, QSize target);

// Decoded pictures shared by every view, within a memory budget in bytes.
class PictureCache {
  public:
    static PictureCache& instance();
    QImage find(const QString& key) const;
    void insert(const QString& key, const QImage& image);
    void setBudget(qint64 bytes);
    qint64 budget() const { return cache_.maxCost(); }
    qint64 used() const { return cache_.totalCost(); }
    void clear() { cache_.clear(); }

  private:
    PictureCache();
    QCache<QString, QImage> cache_;
};

constexpr qint64 kDefaultPictureBudget = 256LL * 1024 * 1024;

// The key of one decoded picture: the same file at another drawn size is another entry.
QString pictureKey(const std::string& path, QSize target);

// Worker threads of the decoding, apart from Qt's global pool so that other work on
// it never delays what is on screen.
QThreadPool& decodePool();

// How many decodes have finished since the start (for benchmarks and tests that check
// the strip decodes only what it shows).
long long decodesFinished();

}  // namespace qtui
