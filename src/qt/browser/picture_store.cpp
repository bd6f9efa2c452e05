#include "qt/browser/picture_store.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QIODevice>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>

#include "pictureformat/orientation.h"
#include "qt/browser/cmyk_jpeg.h"
#include "qt/browser/decode_sizing.h"
#include "qt/browser/natural_jpeg.h"
#include "qt/browser/picture_workers.h"

namespace qtui {

namespace {

std::atomic<long long> finishedDecodes{0};

// The largest side the JPEG decoder accepts.
constexpr std::int64_t kMaxJpegSide = 65500;

constexpr qint64 kMaxBytes = std::numeric_limits<qint64>::max() / 4;

// a × b, saturated far below overflow, so that sums of such products stay exact enough
// to compare with the budget.
qint64 mul(qint64 a, qint64 b) {
    qint64 r = 0;
    if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &r) || r > kMaxBytes) {
        return kMaxBytes;
    }
    return r;
}

qint64 add(qint64 a, qint64 b) {
    return std::min(kMaxBytes, a + b);  // both are at most kMaxBytes
}

qint64 ceilDiv(qint64 a, qint64 b) {
    return (a + b - 1) / b;
}

using pictureformat::Edges;
using pictureformat::Pixel;
using pictureformat::PlaneMap;

// How the stored picture lies on the shown one: the header's orientation, and nothing
// else, decides it for the box, the pixels and every part.
PlaneMap shownFromStored(const PictureHeader& h) {
    return PlaneMap::fromOrientation(h.orientation, h.width, h.height);
}

QRect mapped(const PlaneMap& map, const QRect& r) {
    const Edges e = map.map(Edges{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()});
    return QRect(int(e.x0), int(e.y0), int(e.width()), int(e.height()));
}

}  // namespace

QImage orientedImage(QImage stored, int orientation) {
    const PlaneMap toShown =
        PlaneMap::fromOrientation(orientation, stored.width(), stored.height());
    if (toShown.identity()) {
        return stored;
    }
    if (stored.depth() != 32) {
        stored = stored.convertToFormat(
            stored.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    // The map is a quarter turn clockwise, or none, followed by mirrors: read off its
    // coefficients, so that the pixels move exactly as the map says (x' = xx x + xy y,
    // and a clockwise quarter turn is xy = -1, yx = 1).
    if (toShown.swaps()) {
        stored = stored.transformed(QTransform(0, 1, -1, 0, 0, 0));
        if (stored.isNull()) {
            return QImage();
        }
        stored.mirror(toShown.xy() > 0, toShown.yx() < 0);
    } else {
        stored.mirror(toShown.xx() < 0, toShown.yy() < 0);
    }
    return stored;
}

namespace {

// Grows r to multiples of 8 inside bounds: the JPEG decoder scales a clip exactly only
// when it lies on such a grid.
QRect alignOut(const QRect& r, const QRect& bounds) {
    int x0 = r.x() / 8 * 8, y0 = r.y() / 8 * 8;
    int x1 = (r.x() + r.width() + 7) / 8 * 8, y1 = (r.y() + r.height() + 7) / 8 * 8;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(bounds);
}

// What the JPEG decoder allocates at most, doing as Qt's reader does: with no clip it
// decodes at the eighth-step scale just above the size asked for; with a clip, at the
// largest power-of-two reduction that keeps the clip on its grid; then it scales to the
// size asked for, and turns the picture. At the natural size the program's own reader
// decodes straight into the output, through a few rows of its own.
qint64 jpegCost(const PictureHeader& h, const DecodePlan& plan, qint64 out) {
    qint64 w = h.width, hh = h.height;
    qint64 decoded;
    if (naturalJpeg(h, plan.clip, plan.scaled)) {
        decoded = naturalJpegRowBytes(w);
    } else if (plan.clip.isEmpty()) {
        if (plan.scaled == QSize(int(w), int(hh))) {
            decoded = mul(mul(w, hh), 4);
        } else {
            double f = std::min(double(w) / plan.scaled.width(), double(hh) / plan.scaled.height());
            qint64 num = std::clamp<qint64>(qint64(std::ceil(8.0 / f)), 1, 8);
            decoded = mul(mul(ceilDiv(w * num, 8), ceilDiv(hh * num, 8)), 4);
        }
    } else {
        const QRect& c = plan.clip;
        int denom = std::min(c.width() / plan.scaled.width(), c.height() / plan.scaled.height());
        denom = denom >= 8 ? 8 : denom >= 4 ? 4 : denom >= 2 ? 2 : 1;
        while (denom > 1 && (c.x() % denom != 0 || c.y() % denom != 0 || c.width() % denom != 0 ||
                             c.height() % denom != 0)) {
            denom /= 2;
        }
        decoded = mul(mul(c.width() / denom, c.height() / denom), 4);
    }
    qint64 cost = add(decoded, out);
    if (h.orientation != 1) {
        cost = add(cost, out);
    }
    if (h.wholeCoefficients) {
        int hmax = 1, vmax = 1;
        for (const auto& s : h.components) {
            hmax = std::max(hmax, s.h);
            vmax = std::max(vmax, s.v);
        }
        for (const auto& s : h.components) {
            qint64 cw = ceilDiv(ceilDiv(w * s.h, hmax), 8);
            qint64 ch = ceilDiv(ceilDiv(hh * s.v, vmax), 8);
            cost = add(cost, mul(mul(cw, ch), 128));
        }
    }
    // Row buffers of the decoder.
    return add(cost, mul(w, 64));
}

// GIF, BMP and PNG are read whole, then cut and scaled; a PNG of 16 bits a channel is
// read at 8 bytes a pixel.
qint64 wholeReadCost(const PictureHeader& h, const DecodePlan& plan, qint64 out) {
    qint64 whole = mul(mul(h.width, h.height), h.format == PictureFormat::Png ? 8 : 4);
    qint64 cost = add(whole, out);
    if (h.format == PictureFormat::Gif) {
        cost = add(cost, whole);  // the frame the reader composes into
    }
    if (!plan.clip.isEmpty()) {
        cost = add(cost, mul(mul(plan.clip.width(), plan.clip.height()), 4));
    }
    return cost;
}

bool withinLimits(const PictureHeader& h) {
    std::int64_t side = h.format == PictureFormat::Jpeg ? kMaxJpegSide : kMaxPictureSide;
    return h.width >= 1 && h.height >= 1 && h.width <= side && h.height <= side;
}

const char* formatName(PictureFormat f) {
    switch (f) {
        case PictureFormat::Gif:
            return "gif";
        case PictureFormat::Bmp:
            return "bmp";
        case PictureFormat::Png:
            return "png";
        default:
            return "jpeg";
    }
}

// The file as the reader sees it. Every read is a system call of a picture worker, and a
// point where the worker stops when the application ends.
class FileDevice : public QIODevice {
  public:
    explicit FileDevice(const PictureFile& file) : file_(file) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.identity().size; }
    bool seek(qint64 pos) override {
        if (!QIODevice::seek(pos)) {
            return false;
        }
        offset_ = pos;
        return true;
    }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        long long n = file_.readAt(data, maxSize, offset_);
        if (n > 0) {
            offset_ += n;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    const PictureFile& file_;
    qint64 offset_ = 0;
};

std::optional<PictureSource> sourceOf(const PictureFile& file) {
    std::optional<PictureHeader> header = readHeader(file);
    if (!header || !withinLimits(*header)) {
        return std::nullopt;
    }
    PictureSource source;
    source.identity = file.identity();
    source.header = *header;
    source.shown = QSize(int(header->shownWidth()), int(header->shownHeight()));
    // Shown at all only when some decode fits the budget: a corner at the natural size,
    // the cheapest there is.
    DecodeRequest corner{{}, source.shown, QRect(0, 0, 8, 8)};
    if (!planDecode(source, corner).possible) {
        return std::nullopt;
    }
    return source;
}

}  // namespace

std::optional<PictureSource> probePicture(const std::string& path) {
    try {
        std::optional<PictureFile> file = PictureFile::open(path);
        if (!file) {
            return std::nullopt;
        }
        return sourceOf(*file);
    } catch (...) {
        return std::nullopt;
    }
}

DecodePlan planDecode(const PictureSource& source, const DecodeRequest& request) {
    DecodePlan plan;
    const PictureHeader& h = source.header;
    QSize n = source.shown;
    QSize t = request.target;
    if (!withinLimits(h) || n.isEmpty() || t.isEmpty() || t.width() > kMaxPictureSide ||
        t.height() > kMaxPictureSide) {
        return plan;
    }
    int w = int(h.width), hh = int(h.height);
    QRect stored(0, 0, w, hh);
    QRect whole(QPoint(0, 0), t);
    QRect region = request.region.isEmpty() ? whole : request.region.intersected(whole);
    if (region.isEmpty()) {
        return plan;
    }
    // Never decoded larger than stored: the painter enlarges.
    double sx = std::min(1.0, double(t.width()) / n.width());
    double sy = std::min(1.0, double(t.height()) / n.height());
    double fx = double(n.width()) / t.width();
    double fy = double(n.height()) / t.height();
    QRect shown;
    if (region == whole) {
        shown = QRect(QPoint(0, 0), n);
        plan.covers = QRectF(whole);
    } else {
        int x0 = int(std::floor(region.x() * fx));
        int y0 = int(std::floor(region.y() * fy));
        int x1 = int(std::ceil((region.x() + region.width()) * fx));
        int y1 = int(std::ceil((region.y() + region.height()) * fy));
        QRect wanted =
            QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(QRect(QPoint(), n));
        plan.clip = alignOut(mapped(shownFromStored(h).inverse(), wanted), stored);
        if (plan.clip == stored) {
            plan.clip = QRect();
            shown = QRect(QPoint(0, 0), n);
            plan.covers = QRectF(whole);
        } else {
            shown = mapped(shownFromStored(h), plan.clip);
            plan.covers =
                QRectF(shown.x() / fx, shown.y() / fy, shown.width() / fx, shown.height() / fy);
        }
    }
    QSize out(std::max(1, int(std::lround(shown.width() * sx))),
              std::max(1, int(std::lround(shown.height() * sy))));
    plan.scaled = shownFromStored(h).swaps() ? out.transposed() : out;
    qint64 outBytes = mul(mul(out.width(), out.height()), 4);
    plan.cost = h.format == PictureFormat::Jpeg ? jpegCost(h, plan, outBytes)
                                                : wholeReadCost(h, plan, outBytes);
    plan.possible = plan.cost <= kPictureBudget;
    if (plan.possible && h.format == PictureFormat::Gif && plan.clip.isEmpty()) {
        // The further frames of an animation count too, in what the budget has left: a
        // GIF too large for them stays still.
        plan.animationRoom = std::min(kAnimationBytes, kPictureBudget - plan.cost);
        plan.cost += plan.animationRoom;
    }
    return plan;
}

namespace {

// A browser shows a frame delay of 10 ms or less as 100 ms; so does this view.
int frameDelay(int ms) {
    return ms <= 10 ? 100 : ms;
}

// The frames after the first of the picture `reader` has just read, each as large as
// the first, within `room` bytes. Nothing for a picture of one frame.
std::shared_ptr<const Animation> readAnimation(QImageReader& reader, const QImage& first,
                                               qint64 room) {
    auto animation = std::make_shared<Animation>();
    animation->frames.push_back(first);
    animation->delaysMs.push_back(frameDelay(reader.nextImageDelay()));
    qint64 bytes = 0;
    while (animation->frames.size() < kMaxAnimationFrames && reader.canRead()) {
        if (bytes + first.sizeInBytes() > room) {
            break;
        }
        QImage frame;
        if (!reader.read(&frame) || frame.isNull()) {
            break;  // a damaged frame ends the animation where it is
        }
        if (frame.size() != first.size()) {
            frame = frame.scaled(first.size());
        }
        bytes += frame.sizeInBytes();
        animation->frames.push_back(frame);
        animation->delaysMs.push_back(frameDelay(reader.nextImageDelay()));
    }
    if (animation->frames.size() < 2) {
        return nullptr;
    }
    for (int d : animation->delaysMs) {
        animation->totalMs += d;
    }
    return animation;
}

}  // namespace

std::pair<std::size_t, qint64> Animation::frameAt(qint64 elapsedMs) const {
    if (frames.empty() || totalMs <= 0) {
        return {0, 0};
    }
    qint64 t = elapsedMs % totalMs;
    for (std::size_t i = 0; i < delaysMs.size(); ++i) {
        if (t < delaysMs[i]) {
            return {i, delaysMs[i] - t};
        }
        t -= delaysMs[i];
    }
    return {frames.size() - 1, 1};
}

Decoded decodePicture(const DecodeRequest& request, qint64 allowed) {
    Decoded out;
    try {
        std::optional<PictureFile> file = PictureFile::open(request.path);
        if (file) {
            out.source = sourceOf(*file);
        }
        if (out.source) {
            const PictureSource& source = *out.source;
            DecodePlan plan = planDecode(source, request);
            if (plan.possible && plan.cost <= allowed) {
                const PictureHeader& h = source.header;
                // Qt's reader reads through the device; the program's own readers read the
                // file itself.
                std::optional<FileDevice> device;
                std::optional<QImageReader> reader;
                QImage image;
                bool got = false;
                if (plainCmykJpeg(h)) {
                    // Qt's reader would take a CMYK picture's plain inks for inverted ones.
                    got = readPlainCmykJpeg(*file, h, plan.clip, plan.scaled, allowed, &image);
                } else if (naturalJpeg(h, plan.clip, plan.scaled)) {
                    // At the natural size, the clip's rows alone, straight into the format
                    // the screen is painted in.
                    got = readNaturalJpeg(*file, h, plan.clip, allowed, &image);
                } else {
                    device.emplace(*file);
                    reader.emplace(&*device, formatName(h.format));
                    // The header's orientation is applied here, not the reader's own
                    // reading of the file, which follows other rules.
                    reader->setAutoTransform(false);
                    QSize read(int(h.width), int(h.height));
                    if (!plan.clip.isEmpty()) {
                        reader->setClipRect(plan.clip);
                        read = plan.clip.size();
                    }
                    if (plan.scaled != read) {
                        reader->setScaledSize(plan.scaled);
                    }
                    got = reader->read(&image);
                }
                if (got && !image.isNull()) {
                    // Kept in the format the screen is painted in, so that drawing it is a
                    // copy (a grey JPEG or an 8-bit BMP would be converted at every paint).
                    const bool gif = source.header.format == PictureFormat::Gif;
                    if (!gif && image.format() != QImage::Format_RGB32 &&
                        image.format() != QImage::Format_ARGB32_Premultiplied) {
                        image = image.convertToFormat(image.hasAlphaChannel()
                                                          ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
                    }
                    // A picture tagged with a profile of its own is shown in sRGB, as the
                    // screen is taken to be; an untagged one is sRGB already. In place, at
                    // the size drawn, on this worker.
                    const QColorSpace space = image.colorSpace();
                    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
                        image.convertToColorSpace(QColorSpace::SRgb);
                    }
                    image = orientedImage(std::move(image), source.header.orientation);
                    if (image.isNull()) {
                        throw std::bad_alloc();
                    }
                    out.image = image;
                    out.covers = plan.covers;
                    if (reader && h.format == PictureFormat::Gif && plan.clip.isEmpty()) {
                        out.animation = readAnimation(*reader, image, plan.animationRoom);
                    }
                }
            }
        }
    } catch (...) {
        out.image = QImage();
    }
    ++finishedDecodes;
    return out;
}

QByteArray pictureKey(const std::string& path, const FileIdentity& id, QSize target, QRect region) {
    QByteArray key;
    const qint64 numbers[] = {static_cast<qint64>(id.device),
                              static_cast<qint64>(id.inode),
                              id.size,
                              id.mtimeNs,
                              id.ctimeNs,
                              target.width(),
                              target.height(),
                              region.x(),
                              region.y(),
                              region.width(),
                              region.height()};
    key.reserve(static_cast<qsizetype>(sizeof numbers + path.size()));
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key.append(path.data(), static_cast<qsizetype>(path.size()));
    return key;
}

// ---- PictureCache

QImage PictureCache::find(const QByteArray& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return QImage();
    }
    ages_.splice(ages_.begin(), ages_, it->age);
    return it->image;
}

void PictureCache::insert(const QByteArray& key, const QImage& image) {
    insertPart(key, image, QByteArray(), QRect());
}

void PictureCache::insertPart(const QByteArray& key, const QImage& image, const QByteArray& whole,
                              QRect region) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        erase(it);
    }
    ages_.push_front(key);
    Entry e{image, image.sizeInBytes(), ages_.begin(), whole, region};
    used_ += e.cost;
    entries_.insert(key, e);
    if (!whole.isEmpty()) {
        parts_.insert(whole, key);
    }
    trim(0);
}

std::optional<std::pair<QImage, QRect>> PictureCache::findPart(const QByteArray& whole,
                                                               QRect needed) {
    for (auto it = parts_.find(whole); it != parts_.end() && it.key() == whole; ++it) {
        auto entry = entries_.find(it.value());
        if (entry != entries_.end() && entry->region.contains(needed)) {
            ages_.splice(ages_.begin(), ages_, entry->age);
            return std::make_pair(entry->image, entry->region);
        }
    }
    return std::nullopt;
}

void PictureCache::erase(QHash<QByteArray, Entry>::iterator it) {
    if (!it->whole.isEmpty()) {
        parts_.remove(it->whole, it.key());
    }
    used_ -= it->cost;
    ages_.erase(it->age);
    entries_.erase(it);
}

void PictureCache::trim(qint64 room) {
    // Only a picture no one else holds frees its memory when dropped.
    qint64 kept = 0;
    for (const Entry& e : entries_) {
        if (e.image.isDetached()) {
            kept += e.cost;
        }
    }
    for (auto age = ages_.end(); age != ages_.begin();) {
        if (kept <= kKeptPictures && used() + reserved_ + room <= kPictureBudget) {
            break;
        }
        --age;
        auto it = entries_.find(*age);
        if (!it->image.isDetached()) {
            continue;
        }
        kept -= it->cost;
        auto older = std::next(age);
        erase(it);
        age = older;
    }
}

bool PictureCache::reserve(qint64 bytes) {
    trim(bytes);
    if (reserved_ > 0 && used() + reserved_ + bytes > kPictureBudget) {
        return false;
    }
    reserved_ += bytes;
    return true;
}

std::shared_ptr<const Animation> PictureCache::counted(std::shared_ptr<const Animation> animation) {
    if (!animation) {
        return animation;
    }
    qint64 bytes = 0;
    for (std::size_t i = 1; i < animation->frames.size(); ++i) {
        bytes += animation->frames[i].sizeInBytes();
    }
    *animationBytes_ += bytes;
    const Animation* frames = animation.get();
    std::shared_ptr<std::atomic<qint64>> total = animationBytes_;
    return std::shared_ptr<const Animation>(
        frames, [animation = std::move(animation), total, bytes](const Animation*) mutable {
            animation.reset();
            *total -= bytes;
        });
}

void PictureCache::release(qint64 bytes) {
    reserved_ = std::max<qint64>(0, reserved_ - bytes);
}

void PictureCache::clear() {
    entries_.clear();
    ages_.clear();
    parts_.clear();
    used_ = 0;
}

long long decodesFinished() {
    return finishedDecodes.load();
}

bool waitForPictureWorkers(int timeoutMs) {
    bool idle = PictureWorkers::instance().waitForIdle(timeoutMs);
    QCoreApplication::processEvents();
    return idle;
}

}  // namespace qtui
