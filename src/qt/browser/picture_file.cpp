#include "qt/browser/picture_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "qt/browser/picture_workers.h"

namespace qtui {

namespace {

using SystemCall = PictureWorkers::SystemCall;

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.mtimeNs = nanoseconds(st.st_mtim);
    id.ctimeNs = nanoseconds(st.st_ctim);
    return id;
}

unsigned be16(const unsigned char* p) {
    return (unsigned(p[0]) << 8) | p[1];
}
unsigned le16(const unsigned char* p) {
    return (unsigned(p[1]) << 8) | p[0];
}
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// The orientation tag of IFD0 in the TIFF structure of an EXIF segment; 1 without one.
int exifOrientation(const unsigned char* data, std::size_t size) {
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) {
        return 1;
    }
    const unsigned char* tiff = data + 6;
    std::size_t n = size - 6;
    bool little = tiff[0] == 'I' && tiff[1] == 'I';
    bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!little && !big) {
        return 1;
    }
    auto u16 = [&](std::size_t at) { return little ? le16(tiff + at) : be16(tiff + at); };
    auto u32 = [&](std::size_t at) {
        return little ? le32(tiff + at)
                      : (std::uint32_t(be16(tiff + at)) << 16) | be16(tiff + at + 2);
    };
    if (u16(2) != 42) {
        return 1;
    }
    std::uint64_t ifd = u32(4);
    if (ifd + 2 > n) {
        return 1;
    }
    unsigned count = u16(static_cast<std::size_t>(ifd));
    for (unsigned i = 0; i < count; ++i) {
        std::uint64_t entry = ifd + 2 + 12ULL * i;
        if (entry + 12 > n) {
            break;
        }
        auto at = static_cast<std::size_t>(entry);
        if (u16(at) == 0x0112 && u16(at + 2) == 3) {
            unsigned v = u16(at + 8);
            return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
        }
    }
    return 1;
}

class Reader {
  public:
    explicit Reader(const PictureFile& file) : file_(file) {}
    bool read(void* buffer, long long length, long long offset) const {
        return file_.readAt(buffer, length, offset) == length;
    }

  private:
    const PictureFile& file_;
};

std::optional<PictureHeader> readJpeg(const Reader& in) {
    PictureHeader header;
    header.format = PictureFormat::Jpeg;
    bool sized = false;
    bool oriented = false;
    long long pos = 2;
    long long stray = 0;
    bool scanned = false;
    // Real files have a few dozen segments; the bound keeps a hostile one from looping.
    for (int segment = 0; segment < 4096; ++segment) {
        unsigned char mark[4];
        if (!in.read(mark, 2, pos)) {
            return std::nullopt;
        }
        if (mark[0] != 0xFF) {
            // Stray bytes before a marker: the decoder skips them too, within reason.
            if (++stray > 65536) {
                return std::nullopt;
            }
            ++pos;
            continue;
        }
        if (mark[1] == 0xFF) {
            ++pos;  // fill byte before a marker
            continue;
        }
        unsigned marker = mark[1];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;  // markers without a length
            continue;
        }
        if (marker == 0xD9) {
            break;  // end of image before any scan
        }
        if (!in.read(mark + 2, 2, pos + 2)) {
            return std::nullopt;
        }
        unsigned length = be16(mark + 2);
        if (length < 2) {
            return std::nullopt;
        }
        if (marker == 0xDA) {
            // The first scan: every header segment has been seen. A first scan without
            // every component means several scans, which the decoder, as for a
            // progressive picture, holds in full before it writes a pixel.
            unsigned char inScan = 0;
            if (!sized || !in.read(&inScan, 1, pos + 4)) {
                return std::nullopt;
            }
            header.wholeCoefficients =
                header.wholeCoefficients || inScan < header.components.size();
            scanned = true;
            break;
        }
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !sized) {
            // Baseline, extended and progressive, Huffman or arithmetic; the lossless
            // and hierarchical kinds are beyond the decoder.
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2 && marker != 0xC9 &&
                marker != 0xCA) {
                return std::nullopt;
            }
            unsigned char sof[6];
            if (length < 8 || !in.read(sof, 6, pos + 4)) {
                return std::nullopt;
            }
            header.height = be16(sof + 1);
            header.width = be16(sof + 3);
            int count = sof[5];
            if ((count != 1 && count != 3 && count != 4) || length < 8u + 3u * count) {
                return std::nullopt;
            }
            std::array<unsigned char, 12> comps{};
            if (!in.read(comps.data(), 3 * count, pos + 10)) {
                return std::nullopt;
            }
            for (int c = 0; c < count; ++c) {
                int h = comps[std::size_t(3 * c + 1)] >> 4;
                int v = comps[std::size_t(3 * c + 1)] & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4) {
                    return std::nullopt;
                }
                header.components.push_back({h, v});
            }
            header.wholeCoefficients = marker == 0xC2 || marker == 0xCA;
            sized = true;
        } else if (marker == 0xE1 && !oriented && length >= 16) {
            std::vector<unsigned char> data(length - 2);
            if (!in.read(data.data(), static_cast<long long>(data.size()), pos + 4)) {
                return std::nullopt;
            }
            if (std::memcmp(data.data(), "Exif\0\0", 6) == 0) {
                header.orientation = exifOrientation(data.data(), data.size());
                oriented = true;
            }
        }
        pos += 2 + static_cast<long long>(length);
    }
    // A height of 0 leaves it to a later marker, which the decoder does not read.
    if (!sized || !scanned || header.width == 0 || header.height == 0) {
        return std::nullopt;
    }
    return header;
}

std::optional<PictureHeader> readGif(const Reader& in) {
    unsigned char b[10];
    if (!in.read(b, 10, 0)) {
        return std::nullopt;
    }
    if (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0) {
        return std::nullopt;
    }
    PictureHeader header;
    header.format = PictureFormat::Gif;
    header.width = le16(b + 6);
    header.height = le16(b + 8);
    if (header.width == 0 || header.height == 0) {
        return std::nullopt;
    }
    return header;
}

std::optional<PictureHeader> readBmp(const Reader& in) {
    unsigned char b[34];
    if (!in.read(b, 18, 0) || b[0] != 'B' || b[1] != 'M') {
        return std::nullopt;
    }
    std::uint32_t infoSize = le32(b + 14);
    PictureHeader header;
    header.format = PictureFormat::Bmp;
    unsigned planes = 0;
    std::uint32_t compression = 0;
    if (infoSize == 12) {
        if (!in.read(b + 18, 8, 18)) {
            return std::nullopt;
        }
        header.width = le16(b + 18);
        header.height = le16(b + 20);
        planes = le16(b + 22);
        header.bitsPerPixel = static_cast<int>(le16(b + 24));
    } else if (infoSize >= 40 && infoSize <= 124) {
        if (!in.read(b + 18, 16, 18)) {
            return std::nullopt;
        }
        header.width = static_cast<std::int32_t>(le32(b + 18));
        auto height = static_cast<std::int32_t>(le32(b + 22));
        if (height == INT32_MIN) {
            return std::nullopt;
        }
        header.height = height < 0 ? -static_cast<std::int64_t>(height) : height;  // top-down
        planes = le16(b + 26);
        header.bitsPerPixel = static_cast<int>(le16(b + 28));
        compression = le32(b + 30);
    } else {
        return std::nullopt;
    }
    int bits = header.bitsPerPixel;
    bool known = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Uncompressed, run-length for 4 and 8 bits, bit fields for 16 and 32.
    bool decodable = compression == 0 || (compression == 1 && bits == 8) ||
                     (compression == 2 && bits == 4) ||
                     (compression == 3 && (bits == 16 || bits == 32));
    if (!known || !decodable || planes != 1 || header.width <= 0 || header.height <= 0) {
        return std::nullopt;
    }
    return header;
}

}  // namespace

bool plausiblePath(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.size() >= PATH_MAX ||
        path.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end - start > NAME_MAX) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<PictureFile> PictureFile::open(const std::string& path) {
    if (!plausiblePath(path)) {
        return std::nullopt;
    }
    struct stat st {};
    int rc;
    {
        SystemCall call;
        rc = ::stat(path.c_str(), &st);
    }
    if (rc != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    int fd;
    {
        SystemCall call;
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) {
        return std::nullopt;
    }
    {
        SystemCall call;
        rc = ::fstat(fd, &st);
    }
    if (rc != 0 || !S_ISREG(st.st_mode)) {
        SystemCall call;
        ::close(fd);
        return std::nullopt;
    }
    return PictureFile(fd, identityOf(st));
}

PictureFile::PictureFile(PictureFile&& other) noexcept
    : fd_(other.fd_), identity_(other.identity_) {
    other.fd_ = -1;
}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            SystemCall call;
            ::close(fd_);
        }
        fd_ = other.fd_;
        identity_ = other.identity_;
        other.fd_ = -1;
    }
    return *this;
}

PictureFile::~PictureFile() {
    if (fd_ >= 0) {
        SystemCall call;
        ::close(fd_);
    }
}

long long PictureFile::readAt(void* buffer, long long length, long long offset) const {
    if (fd_ < 0 || length < 0 || offset < 0) {
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    long long done = 0;
    while (done < length) {
        ssize_t n;
        {
            SystemCall call;
            n = ::pread(fd_, out + done, static_cast<std::size_t>(length - done),
                        static_cast<off_t>(offset + done));
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

std::optional<PictureHeader> readHeader(const PictureFile& file) {
    unsigned char magic[2];
    Reader in(file);
    if (!in.read(magic, 2, 0)) {
        return std::nullopt;
    }
    if (magic[0] == 0xFF && magic[1] == 0xD8) {
        return readJpeg(in);
    }
    if (magic[0] == 'G' && magic[1] == 'I') {
        return readGif(in);
    }
    if (magic[0] == 'B' && magic[1] == 'M') {
        return readBmp(in);
    }
    return std::nullopt;
}

}  // namespace qtui
