// The reader of JPEGs at their natural size on any bytes, read from a file as the pipeline
// reads them: a picture that is read is exactly the clip's size, in Format_RGB32, and
// whatever the bytes, nothing crashes or leaks (the sanitizers watch). Each input is read
// whole and in a part the input's own bytes choose.

#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "qt/browser/natural_jpeg.h"
#include "qt/browser/picture_file.h"
#include "qt/browser/picture_workers.h"

// No pool of picture workers runs here: a system call is just the call.
qtui::PictureWorkers::SystemCall::SystemCall() = default;
qtui::PictureWorkers::SystemCall::~SystemCall() = default;

namespace {

// The room a decode is given: enough for a few megapixels, not for a hostile header's
// 65535 x 65535.
constexpr qint64 kRoom = 32LL * 1024 * 1024;

std::string scratchFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/fuzz_natural_jpeg-XXXXXX";
    const int fd = ::mkstemp(path.data());
    FUZZ_CHECK(fd >= 0);
    ::close(fd);
    static std::string removed;
    removed = path;
    std::atexit([] { ::unlink(removed.c_str()); });
    return path;
}

void read(const qtui::PictureFile& file, const qtui::PictureHeader& header, QRect clip) {
    QImage image;
    const bool read = qtui::readNaturalJpeg(file, header, clip, kRoom, &image);
    FUZZ_CHECK(read == !image.isNull());
    if (read) {
        const QSize want =
            clip.isEmpty() ? QSize(int(header.width), int(header.height)) : clip.size();
        FUZZ_CHECK(image.size() == want);
        FUZZ_CHECK(image.format() == QImage::Format_RGB32);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = scratchFile();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        FUZZ_CHECK(fd >= 0);
        FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size));
        ::close(fd);
    }
    std::optional<qtui::PictureFile> file = qtui::PictureFile::open(path);
    FUZZ_CHECK(file.has_value());
    const std::optional<qtui::PictureHeader> header = qtui::readHeader(*file);
    if (!header || header->format != qtui::PictureFormat::Jpeg) {
        return 0;
    }
    const int w = int(header->width), h = int(header->height);
    // A part where the last bytes say, of at most 300 x 200, inside the picture.
    const std::uint8_t a = size > 0 ? data[size - 1] : 0, b = size > 1 ? data[size - 2] : 0;
    const int x = a * (w - 1) / 255, y = b * (h - 1) / 255;
    read(*file, *header, QRect(x, y, std::min(300, w - x), std::min(200, h - y)));
    if (qint64(w) * h <= 4LL * 1024 * 1024) {
        read(*file, *header, QRect());
    }
    return 0;
}
