#include "qt/browser/thumbnail_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QImageWriter>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "qt/browser/picture_workers.h"
#include "qt/browser/thumbnail_paths.h"
#include "quadrivo_version.h"

namespace qtui {

namespace {

using SystemCall = PictureWorkers::SystemCall;

constexpr const char* kFailFolder = "quadrivo-" QUADRIVO_VERSION;

// A PNG of edge x edge pixels in 8-bit RGBA, stored without compression, with its row
// filters and chunk framing, is smaller than this; a thumbnail file larger than its
// folder allows is refused unread. A failure entry is one pixel.
qint64 fileBound(int edge) {
    return qint64(edge) * edge * 4 + qint64(edge) + 64 * 1024;
}
constexpr qint64 kFailEntryBound = 64 * 1024;
// The text a key of ours can hold: a URI of the longest path, escaped throughout.
constexpr std::size_t kMaxText = 16 * 1024;

const char* const kKeyUri = "Thumb::URI";
const char* const kKeyMTime = "Thumb::MTime";
const char* const kKeySize = "Thumb::Size";

// ---- file descriptors

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            SystemCall call;
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder `name` inside `parent` (or the path `name` when parent is -1), never through
// a symlink; made 0700 first when `make` and it is missing. A folder written into must be
// this user's own.
Fd openFolder(int parent, const char* name, bool make) {
    int fd, error;
    {
        SystemCall call;
        fd = parent < 0 ? ::open(name, kFolderFlags) : ::openat(parent, name, kFolderFlags);
        error = errno;
    }
    if (fd < 0 && error == ENOENT && make) {
        int rc;
        {
            SystemCall call;
            rc = parent < 0 ? ::mkdir(name, 0700) : ::mkdirat(parent, name, 0700);
            error = errno;
        }
        if (rc != 0 && error != EEXIST) {
            return Fd();
        }
        SystemCall call;
        fd = parent < 0 ? ::open(name, kFolderFlags) : ::openat(parent, name, kFolderFlags);
    }
    Fd folder(fd);
    if (folder.valid() && make) {
        struct stat st {};
        SystemCall call;
        if (::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid()) {
            return Fd();
        }
    }
    return folder;
}

// The folders of `sub` below the cache's root, in order.
Fd openCacheFolder(const std::string& root, std::initializer_list<const char*> sub, bool make) {
    Fd folder = openFolder(-1, root.c_str(), make);
    for (const char* name : sub) {
        if (!folder.valid()) {
            break;
        }
        folder = openFolder(folder.get(), name, make);
    }
    return folder;
}

// The regular file `name` in `folder`, whole, if it is at most `bound` bytes.
std::optional<QByteArray> readSmallFile(int folder, const QByteArray& name, qint64 bound) {
    int fd;
    {
        SystemCall call;
        fd = ::openat(folder, name.constData(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    }
    Fd file(fd);
    if (!file.valid()) {
        return std::nullopt;
    }
    struct stat st {};
    {
        SystemCall call;
        if (::fstat(file.get(), &st) != 0) {
            return std::nullopt;
        }
    }
    if (!S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > bound) {
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        ssize_t n;
        int error;
        {
            SystemCall call;
            n = ::read(file.get(), bytes.data() + done, std::size_t(bytes.size() - done));
            error = errno;
        }
        if (n < 0 && error == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;  // shorter than it said: being rewritten
        }
        done += n;
    }
    return bytes;
}

std::atomic<unsigned> tempCounter{0};

// Puts `bytes` in `folder` as `name`: a temporary file of its own there first, 0600,
// then renamed over the name, so that a reader sees the old file or the new one, never
// a part. The temporary name is made anew (O_EXCL), so no link planted there is followed,
// and the rename replaces a link at the final name rather than writing through it.
bool writeAtomically(int folder, const QByteArray& name, const QByteArray& bytes) {
    const QByteArray temp = "." + name + "." + QByteArray::number(qint64(::getpid())) + "." +
                            QByteArray::number(tempCounter.fetch_add(1)) + ".tmp";
    int fd;
    {
        SystemCall call;
        fd = ::openat(folder, temp.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    }
    if (fd < 0) {
        return false;
    }
    Fd file(fd);
    bool ok;
    {
        SystemCall call;
        ok = ::fchmod(file.get(), 0600) == 0;  // whatever the umask left
    }
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n;
        int error;
        {
            SystemCall call;
            n = ::write(file.get(), bytes.constData() + done, std::size_t(bytes.size() - done));
            error = errno;
        }
        if (n < 0 && error == EINTR) {
            continue;
        }
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    {
        const int raw = file.release();
        SystemCall call;
        ok = ::close(raw) == 0 && ok;  // a write the file system refused shows here at last
    }
    SystemCall call;
    if (ok && ::renameat(folder, temp.constData(), folder, name.constData()) == 0) {
        return true;
    }
    ::unlinkat(folder, temp.constData(), 0);
    return false;
}

// ---- PNG chunks

std::uint32_t crc32Of(const char* type, const QByteArray& data) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(type), 4);
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    return std::uint32_t(crc);
}

std::uint32_t be32(const char* p) {
    auto b = [&](int i) { return std::uint32_t(static_cast<unsigned char>(p[i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

void appendBe32(QByteArray& out, std::uint32_t v) {
    out += char(v >> 24);
    out += char((v >> 16) & 0xFF);
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
}

QByteArray chunk(const char* type, const QByteArray& data) {
    QByteArray out;
    appendBe32(out, std::uint32_t(data.size()));
    out.append(type, 4);
    out += data;
    appendBe32(out, crc32Of(type, data));
    return out;
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A zlib stream inflated into at most `limit` bytes; nothing when it needs more or is
// damaged (a small chunk may expand a thousandfold).
std::optional<QByteArray> inflateBounded(const QByteArray& in, std::size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return std::nullopt;
    }
    QByteArray out(qsizetype(limit + 1), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int rc = inflate(&z, Z_FINISH);
    std::size_t produced = std::size_t(out.size()) - z.avail_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced > limit) {
        return std::nullopt;
    }
    out.truncate(qsizetype(produced));
    return out;
}

// What a thumbnail file holds, read before any pixel is decoded.
struct ThumbnailPng {
    int width = 0;
    int height = 0;
    std::map<std::string, std::string> keys;  // the Thumb:: keys, from any kind of text chunk
    QByteArray image;                         // the file without its text chunks
};

// The chunks of a PNG of at most `edge` pixels a side: its size, its Thumb:: texts
// (tEXt, zTXt or iTXt, each bounded) and the same file without any text chunk, which
// the decoder then reads. Nothing for a file that is not such a PNG, has a damaged text
// chunk of ours, or states a key twice.
std::optional<ThumbnailPng> readPng(const QByteArray& bytes, int edge) {
    if (!bytes.startsWith(kPngSignature) || bytes.size() < 8 + 25) {
        return std::nullopt;
    }
    ThumbnailPng png;
    png.image = kPngSignature;
    qsizetype at = 8;
    bool sawHeader = false, sawEnd = false;
    while (!sawEnd) {
        if (bytes.size() - at < 12) {
            return std::nullopt;
        }
        const std::uint32_t length = be32(bytes.constData() + at);
        if (length > std::uint32_t(bytes.size() - at - 12)) {
            return std::nullopt;
        }
        const char* type = bytes.constData() + at + 4;
        const QByteArray data = bytes.mid(at + 8, qsizetype(length));
        const qsizetype whole = 12 + qsizetype(length);
        const std::string name(type, 4);
        if (!sawHeader) {
            if (name != "IHDR" || length != 13) {
                return std::nullopt;
            }
            const std::uint32_t w = be32(data.constData()), h = be32(data.constData() + 4);
            if (w == 0 || h == 0 || w > std::uint32_t(edge) || h > std::uint32_t(edge)) {
                return std::nullopt;  // larger than its folder holds: refused undecoded
            }
            png.width = int(w);
            png.height = int(h);
            sawHeader = true;
        }
        sawEnd = name == "IEND";
        if (name == "tEXt" || name == "zTXt" || name == "iTXt") {
            const qsizetype zero = data.indexOf('\0');
            const std::string key = zero > 0 ? data.left(zero).toStdString() : std::string();
            if (key.rfind("Thumb::", 0) == 0) {
                if (be32(bytes.constData() + at + 8 + qsizetype(length)) != crc32Of(type, data)) {
                    return std::nullopt;
                }
                std::optional<QByteArray> text;
                QByteArray rest = data.mid(zero + 1);
                if (name == "tEXt") {
                    text = rest;
                } else if (name == "zTXt") {
                    if (!rest.isEmpty() && rest[0] == '\0') {
                        text = inflateBounded(rest.mid(1), kMaxText);
                    }
                } else if (rest.size() >= 2) {  // iTXt: flag, method, language, translation
                    const bool compressed = rest[0] != '\0';
                    const qsizetype lang = rest.indexOf('\0', 2);
                    const qsizetype translated = lang < 0 ? -1 : rest.indexOf('\0', lang + 1);
                    if (translated >= 0) {
                        QByteArray body = rest.mid(translated + 1);
                        text = compressed ? inflateBounded(body, kMaxText)
                                          : std::optional<QByteArray>(body);
                    }
                }
                if (!text || std::size_t(text->size()) > kMaxText ||
                    !png.keys.emplace(key, text->toStdString()).second) {
                    return std::nullopt;
                }
            }
        } else {
            png.image += bytes.mid(at, whole);
        }
        at += whole;
    }
    return png;
}

// A decimal integer and nothing else.
std::optional<std::int64_t> integerOf(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return v;
}

// Whether the keys name this file as it is now.
bool validFor(const ThumbnailPng& png, const std::string& uri, const FileIdentity& file) {
    auto key = [&](const char* k) -> const std::string* {
        auto it = png.keys.find(k);
        return it == png.keys.end() ? nullptr : &it->second;
    };
    const std::string* u = key(kKeyUri);
    const std::string* m = key(kKeyMTime);
    if (u == nullptr || *u != uri || m == nullptr || integerOf(*m) != wholeSeconds(file.mtimeNs)) {
        return false;
    }
    const std::string* s = key(kKeySize);
    return s == nullptr || integerOf(*s) == file.size;
}

QImage decodePng(const ThumbnailPng& png) {
    QByteArray bytes = png.image;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoTransform(false);  // a thumbnail is stored upright
    QImage image;
    if (!reader.read(&image) || image.size() != QSize(png.width, png.height)) {
        return QImage();
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QByteArray fileNameOf(const std::string& uri) {
    return QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5)
               .toHex() +
           ".png";
}

// The image as an 8-bit RGBA PNG whose first chunks after the header are `texts`, as
// plain tEXt chunks (every value here is ASCII), which every reader of the cache takes.
std::optional<QByteArray> encodePng(const QImage& image,
                                    const std::vector<std::pair<const char*, QByteArray>>& texts) {
    QImage rgba = image.convertToFormat(QImage::Format_ARGB32);
    for (const QString& key : rgba.textKeys()) {
        rgba.setText(key, QString());
    }
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(rgba)) {
            return std::nullopt;
        }
    }
    constexpr qsizetype kAfterHeader = 8 + 25;
    if (encoded.size() < kAfterHeader || !encoded.startsWith(kPngSignature) ||
        encoded.mid(12, 4) != "IHDR") {
        return std::nullopt;
    }
    QByteArray chunks;
    for (const auto& [key, value] : texts) {
        chunks += chunk("tEXt", QByteArray(key) + '\0' + value);
    }
    return encoded.left(kAfterHeader) + chunks + encoded.mid(kAfterHeader);
}

// Nothing for a format without a name here: the key is optional, a wrong one is not.
const char* mimeTypeOf(PictureFormat format) {
    switch (format) {
        case PictureFormat::Jpeg:
            return "image/jpeg";
        case PictureFormat::Gif:
            return "image/gif";
        case PictureFormat::Bmp:
            return "image/bmp";
        case PictureFormat::Png:
            return "image/png";
        default:
            return nullptr;
    }
}

}  // namespace

const char* thumbnailFailFolder() {
    return kFailFolder;
}

ThumbnailCache ThumbnailCache::desktop() {
    return ThumbnailCache(thumbnailRoot(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME")));
}

ThumbnailCache::Found ThumbnailCache::lookup(const std::string& path, const FileIdentity& file,
                                             QSize drawn) const {
    Found found;
    try {
        if (!root_ || path.empty() || path[0] != '/' || insideFolder(path, *root_) ||
            drawn.isEmpty()) {
            return found;
        }
        const int first = thumbnailFolderFor(std::max(drawn.width(), drawn.height()));
        if (first < 0) {
            return found;
        }
        const std::string uri = thumbnailUri(path);
        const QByteArray name = fileNameOf(uri);
        for (int i = first; i < kThumbnailFolderCount; ++i) {
            const ThumbnailFolder& f = kThumbnailFolders[i];
            Fd folder = openCacheFolder(*root_, {f.name}, false);
            if (!folder.valid()) {
                continue;
            }
            std::optional<QByteArray> bytes = readSmallFile(folder.get(), name, fileBound(f.edge));
            std::optional<ThumbnailPng> png = bytes ? readPng(*bytes, f.edge) : std::nullopt;
            if (!png || !validFor(*png, uri, file)) {
                continue;
            }
            // Enlarged, it would look worse than a decode; the whole of a small picture
            // is as good as it gets.
            const bool covers = png->width >= drawn.width() && png->height >= drawn.height();
            const bool whole = std::max(png->width, png->height) < f.edge;
            if (!covers && !whole) {
                continue;
            }
            QImage image = decodePng(*png);
            if (!image.isNull()) {
                found.kind = Found::Kind::Picture;
                found.image = image;
                return found;
            }
        }
        Fd fail = openCacheFolder(*root_, {"fail", kFailFolder}, false);
        if (fail.valid()) {
            std::optional<QByteArray> bytes = readSmallFile(fail.get(), name, kFailEntryBound);
            std::optional<ThumbnailPng> png =
                bytes ? readPng(*bytes, kThumbnailFolders[0].edge) : std::nullopt;
            if (png && validFor(*png, uri, file)) {
                found.kind = Found::Kind::Failed;
            }
        }
    } catch (...) {
        found = Found();
    }
    return found;
}

bool ThumbnailCache::store(const std::string& path, const FileIdentity& file, PictureFormat format,
                           QSize natural, const QImage& picture) const {
    try {
        if (!root_ || path.empty() || path[0] != '/' || insideFolder(path, *root_) ||
            natural.isEmpty() || picture.isNull()) {
            return false;
        }
        // Its proportion, to the pixel either way the decoder may have rounded.
        const qint64 skew = qAbs(qint64(picture.width()) * natural.height() -
                                 qint64(picture.height()) * natural.width());
        if (skew > qint64(std::max(natural.width(), natural.height()))) {
            return false;
        }
        const std::string uri = thumbnailUri(path);
        const QByteArray name = fileNameOf(uri);
        std::vector<std::pair<const char*, QByteArray>> texts = {
            {kKeyUri, QByteArray::fromStdString(uri)},
            {kKeyMTime, QByteArray::number(qint64(wholeSeconds(file.mtimeNs)))},
            {kKeySize, QByteArray::number(qint64(file.size))},
            {"Thumb::Image::Width", QByteArray::number(natural.width())},
            {"Thumb::Image::Height", QByteArray::number(natural.height())},
        };
        if (const char* mime = mimeTypeOf(format)) {
            texts.emplace_back("Thumb::Mimetype", mime);
        }
        bool normalWritten = false;
        for (int i = 0; i < 2; ++i) {  // normal and large: the sizes a strip or a grid draws
            const ThumbnailFolder& f = kThumbnailFolders[i];
            const ThumbnailExtent e = thumbnailExtent(natural.width(), natural.height(), f.edge);
            if (picture.width() < e.width || picture.height() < e.height) {
                break;  // it would be enlarged: larger folders need a larger decode
            }
            QImage scaled = picture.size() == QSize(e.width, e.height)
                                ? picture
                                : picture.scaled(e.width, e.height, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
            std::optional<QByteArray> png = encodePng(scaled, texts);
            if (!png) {
                break;
            }
            Fd folder = openCacheFolder(*root_, {f.name}, true);
            const bool written = folder.valid() && writeAtomically(folder.get(), name, *png);
            if (!written) {
                break;
            }
            normalWritten = normalWritten || i == 0;
        }
        return normalWritten;
    } catch (...) {
        return false;
    }
}

bool ThumbnailCache::storeFailure(const std::string& path, const FileIdentity& file) const {
    try {
        if (!root_ || path.empty() || path[0] != '/' || insideFolder(path, *root_)) {
            return false;
        }
        const std::string uri = thumbnailUri(path);
        QImage empty(1, 1, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        std::optional<QByteArray> png =
            encodePng(empty, {{kKeyUri, QByteArray::fromStdString(uri)},
                              {kKeyMTime, QByteArray::number(qint64(wholeSeconds(file.mtimeNs)))},
                              {kKeySize, QByteArray::number(qint64(file.size))}});
        if (!png) {
            return false;
        }
        Fd folder = openCacheFolder(*root_, {"fail", kFailFolder}, true);
        return folder.valid() && writeAtomically(folder.get(), fileNameOf(uri), *png);
    } catch (...) {
        return false;
    }
}

}  // namespace qtui
