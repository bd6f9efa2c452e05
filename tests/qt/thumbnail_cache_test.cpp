// The desktop's shared thumbnail cache: names as the desktop's own libraries make them,
// thumbnails other programs can read, theirs read here, a cache that is hostile or cannot
// be written, and the thumbnail decode that asks the cache first and writes back after.

#include "qt/browser/thumbnail_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qt/browser/picture_file.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/thumbnail_decode.h"
#include "qt/browser/thumbnail_paths.h"
#include "qt_test_support.h"
#include "support/picture_bytes.h"

namespace fs = std::filesystem;

namespace {

using Kind = qtui::ThumbnailCache::Found::Kind;

// The table pairs a path with the exact URI expected for it. Bytes outside ASCII are escaped one
// by one in upper-case hex, so a two-byte letter C3 A9 becomes %C3%A9 and a path that is not UTF-8
// still gets a name. A different choice of escaped characters would change the MD5, and with it
// the file name that other programs look for. The last check hashes the first row's URI with Qt
// alone, which ties that row to a known file name.
TEST(ThumbnailNames, UriIsTheOneTheDesktopsLibrariesHashAndNamesTheFile) {
    // As GLib's g_filename_to_uri (2.74) writes them: the URI whose MD5 names a thumbnail
    // that Nautilus, Thunar and the other GLib programs made.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/jens/photos/me.png", "file:///home/jens/photos/me.png"},
        {"/tmp/foto (1).jpg", "file:///tmp/foto%20(1).jpg"},
        {"/x/\xC3\xA9 \xC3\xA8.jpg", "file:///x/%C3%A9%20%C3%A8.jpg"},
        {"/x/\xFF\xFE.jpg", "file:///x/%FF%FE.jpg"},  // not UTF-8
        {"/x/a;b#c?d%e.jpg", "file:///x/a%3Bb%23c%3Fd%25e.jpg"},
        {"/x/[a]{b}|^`\"<>\\.jpg", "file:///x/%5Ba%5D%7Bb%7D%7C%5E%60%22%3C%3E%5C.jpg"},
        {"/x/!$&'()*+,=:@~-_.jpg", "file:///x/!$&'()*+,=:@~-_.jpg"},
        {"/x/a\tb\n\x7F.jpg", "file:///x/a%09b%0A%7F.jpg"},
    };
    for (const auto& [path, uri] : cases) {
        EXPECT_EQ(qtui::thumbnailUri(path), uri) << path;
    }
    // The standard's own example of a thumbnail's file name.
    EXPECT_EQ(QCryptographicHash::hash("file:///home/jens/photos/me.png", QCryptographicHash::Md5)
                  .toHex(),
              "c6ee772d9e49320e97ec29a7eb5b1697");
}

// Covers the pure helpers that need no disk. A folder is an index: sides 1 to 128 give 0, 129 to
// 256 give 1, 257 gives 2 and 1024 gives 3, while -1 means that no folder fits, as for 0 and 1025.
// The pairs sit on both sides of a limit, where an off-by-one would show.
TEST(ThumbnailNames, FolderSizeRootAndSeconds) {
    const std::pair<int, int> folders[] = {{0, -1},  {1, 0},   {50, 0},   {128, 0},  {129, 1},
                                           {256, 1}, {257, 2}, {1024, 3}, {1025, -1}};
    for (auto [side, folder] : folders) {
        EXPECT_EQ(qtui::thumbnailFolderFor(side), folder) << side;
    }
    struct Extent {
        std::int64_t w, h;
        int edge, ew, eh;
    };
    // The longer side is brought down to the edge and the other follows, rounded to the nearest:
    // 4000 * 128 / 6000 = 85.3 gives 85, and 400 * 256 / 600 = 170.7 gives 171. A picture smaller
    // than the edge keeps its size, as 100 x 60 does. A very flat one keeps at least one row, and
    // a side of zero gives an empty extent.
    const Extent extents[] = {{6000, 4000, 128, 128, 85}, {4000, 6000, 128, 85, 128},
                              {600, 400, 256, 256, 171},  {100, 60, 256, 100, 60},
                              {1000000, 1, 128, 128, 1},  {0, 10, 128, 0, 0}};
    for (const Extent& e : extents) {
        qtui::ThumbnailExtent got = qtui::thumbnailExtent(e.w, e.h, e.edge);
        EXPECT_EQ(got.width, e.ew) << e.w << "x" << e.h;
        EXPECT_EQ(got.height, e.eh) << e.w << "x" << e.h;
    }
    using R = std::optional<std::string>;
    // The first argument wins when it is an absolute path. When it is null, empty or relative, the
    // second one with /.cache takes its place. A slash at the end of either must not be doubled in
    // the result.
    EXPECT_EQ(qtui::thumbnailRoot("/c", "/h"), R("/c/thumbnails"));
    EXPECT_EQ(qtui::thumbnailRoot("/c/", "/h"), R("/c/thumbnails"));
    EXPECT_EQ(qtui::thumbnailRoot("", "/h"), R("/h/.cache/thumbnails"));
    EXPECT_EQ(qtui::thumbnailRoot("relative", "/h/"), R("/h/.cache/thumbnails"));
    EXPECT_EQ(qtui::thumbnailRoot(nullptr, "/"), R("/.cache/thumbnails"));
    // Never the current folder.
    EXPECT_EQ(qtui::thumbnailRoot(nullptr, "relative"), std::nullopt);
    // With neither argument usable there is no root at all, and the result is an empty optional
    // instead of a path made from empty parts.
    EXPECT_EQ(qtui::thumbnailRoot("", ""), std::nullopt);
    EXPECT_EQ(qtui::thumbnailRoot(nullptr, nullptr), std::nullopt);

    // The fraction is dropped, not rounded: 999999999 ns past the second still belongs to that
    // second. Below zero the result goes down as well, so -1 ns is second -1, where plain integer
    // division would give 0. An exact -1000000000 stays -1 and must not slip to -2.
    EXPECT_EQ(qtui::wholeSeconds(1700000000999999999LL), 1700000000);
    EXPECT_EQ(qtui::wholeSeconds(-1), -1);  // stat's seconds of a time just before 1970
    EXPECT_EQ(qtui::wholeSeconds(-1000000000), -1);
}

// Messages Qt would print while the cache is used.
int messages = 0;
// Qt takes a plain function as its message handler, so the count lives in a variable of the
// namespace and not in the fixture. While this is installed the messages are counted and not
// printed.
void countMessage(QtMsgType, const QMessageLogContext&, const QString&) {
    ++messages;
}

// Gives each test a temporary folder with a cache home and a JPEG beside it. The helpers compute
// what the cache should hold, write thumbnails as other programs would, and call the cache under
// test. The member cache starts without a root, so a test that uses it assigns one first.
class ThumbnailCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        home = qt_test::toPath(dir.path()) + "/cache";
        root = home + "/thumbnails";
        // Just the home is made here. The thumbnails folder below it is left for the store to
        // create, so that its permissions can be checked.
        fs::create_directory(home);
        // The name has spaces, parentheses and a two-byte letter, so escaping matters in the tests
        // that use it: the URI has to end in foto%20(1)%20%C3%A8.jpg.
        picturePath = qt_test::toPath(dir.path()) + "/foto (1) \xC3\xA8.jpg";
        qt_test::writePicture(picturePath, 600, 400);
        // Taken after the picture is written, because the identity carries the size and
        // modification time that thumbnails are matched against.
        file = identity(picturePath);
        // Stands for the decoded picture that is handed to the store. It is half of 600 x 400, so
        // the proportions agree, and its 300 x 200 pixels are enough to make both 128 x 85 and 256
        // x 171 without enlarging.
        picture = QImage(300, 200, QImage::Format_RGB32);
        picture.fill(qt_test::kBackdrop);
    }

    // GoogleTest's ASSERT macros return without a value and cannot be used in a function that
    // returns one. A file that does not open is therefore reported by EXPECT, and a default
    // identity is returned so that the test can go on.
    static qtui::FileIdentity identity(const std::string& path) {
        auto opened = qtui::PictureFile::open(path);
        EXPECT_TRUE(opened.has_value()) << path;
        return opened ? opened->identity() : qtui::FileIdentity{};
    }

    // Works out where a thumbnail of the path must lie: the folder, then the MD5 of the URI (not
    // of the path) in hex, then .png. It relies on thumbnailUri, whose results are checked against
    // fixed strings in the first test.
    std::string entry(const char* folder, const std::string& path) const {
        return root + "/" + folder + "/" +
               QCryptographicHash::hash(QByteArray::fromStdString(qtui::thumbnailUri(path)),
                                        QCryptographicHash::Md5)
                   .toHex()
                   .toStdString() +
               ".png";
    }

    // Uses the members file and picture as they are at the time of the call, so a test changes
    // what gets stored by assigning to them first.
    bool store(const qtui::ThumbnailCache& cache) const {
        return cache.store(picturePath, file, qtui::PictureFormat::Jpeg, QSize(600, 400), picture);
    }

    // The identity is a parameter so that a test can ask as if the file had changed, without
    // touching it on disk.
    qtui::ThumbnailCache::Found lookup(const qtui::FileIdentity& as, QSize drawn) const {
        return cache.lookup(picturePath, as, drawn);
    }

    // Makes missing parent folders and empties a file that already exists, so repeated calls on
    // one path leave nothing of the earlier bytes. The stream is a temporary and is closed at the
    // end of the statement, so the bytes can be read right after.
    static void writeBytes(const std::string& path, const QByteArray& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
    }

    // A file that cannot be opened gives empty bytes, so comparing the result with known contents
    // also fails when the file has gone.
    static QByteArray readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return QByteArray::fromStdString(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // A thumbnail as another program writes it: through Qt's PNG writer, which puts long
    // texts in compressed zTXt chunks and short ones in tEXt.
    static QByteArray otherProgramPng(QSize size, const std::map<QString, QString>& keys) {
        // PNG is lossless, so this one fixed colour can later be compared without tolerance.
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        for (const auto& [k, v] : keys) {
            image.setText(k, v);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "png"));
        return bytes;
    }

    // The two keys that are enough for a thumbnail to be accepted. The time is in whole seconds,
    // as the thumbnail states it, although the identity holds nanoseconds.
    std::map<QString, QString> rightKeys() const {
        return {{"Thumb::URI", QString::fromStdString(qtui::thumbnailUri(picturePath))},
                {"Thumb::MTime", QString::number(qtui::wholeSeconds(file.mtimeNs))}};
    }

    QTemporaryDir dir;
    std::string home, root, picturePath;
    qtui::FileIdentity file;
    QImage picture;
    qtui::ThumbnailCache cache{std::nullopt};
};

// Stores one picture and has a Python script take both resulting files apart with nothing but
// struct, zlib and hashlib. A mistake shared by Qt's PNG writer and reader would therefore still
// show. The script answers in JSON, which is compared field by field below.
TEST_F(ThumbnailCacheTest, WrittenThumbnailIsValidForAnIndependentReader) {
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty()) {
        GTEST_SKIP() << "no python3 to read the thumbnail independently";
    }
    // The desktop's cache, as the environment names it.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(home));
    // The variable has to be set before this call, since the root is expected to follow from it:
    // the home with /thumbnails added.
    cache = qtui::ThumbnailCache::desktop();
    ASSERT_EQ(cache.root(), std::optional<std::string>(root));
    ASSERT_TRUE(store(cache));

    // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC over type and body,
    // hence the step of 12 + n. The unpacked pixel data must hold one filter byte and 4 bytes per
    // pixel for each row: 85 * (1 + 4 * 128) = 43605 bytes for 128 x 85. Texts are taken from tEXt
    // chunks alone, so a key written compressed would count as absent. A truncated chunk makes
    // struct raise an error, which ends the script with a non-zero exit code.
    const char* script = R"(
import hashlib, json, os, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
out = {'signature': data[:8] == b'\x89PNG\r\n\x1a\n', 'crc': True, 'texts': {}}
pos, idat, types = 8, b'', []
while pos < len(data):
    n, = struct.unpack('>I', data[pos:pos + 4])
    kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
    crc, = struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])
    out['crc'] = out['crc'] and zlib.crc32(kind + body) & 0xffffffff == crc
    types.append(kind.decode())
    if kind == b'IHDR':
        w, h, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        out.update(width=w, height=h, depth=depth, colour=colour, interlace=interlace)
    elif kind == b'tEXt':
        k, v = body.split(b'\0', 1)
        out['texts'][k.decode('latin-1')] = v.decode('latin-1')
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
out['first'], out['last'] = types[0], types[-1]
out['pixelBytes'] = len(zlib.decompress(idat)) == out['height'] * (1 + 4 * out['width'])
uri = out['texts'].get('Thumb::URI', '').encode('latin-1')
out['nameIsMd5OfUri'] = hashlib.md5(uri).hexdigest() + '.png' == os.path.basename(sys.argv[1])
print(json.dumps(out))
)";
    struct Expected {
        const char* folder;
        int width, height;
    };
    // One call of store must have filled both folders, each with its own reduction of the 3:2
    // picture.
    for (const Expected& e : {Expected{"normal", 128, 85}, Expected{"large", 256, 171}}) {
        const std::string path = entry(e.folder, picturePath);
        QProcess reader;
        reader.start(python, {"-c", script, QString::fromStdString(path)});
        ASSERT_TRUE(reader.waitForFinished(20000));
        // The script's error output goes into the failure message, and the test stops here,
        // because the fields below would mean nothing without a complete answer.
        ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        const QJsonObject png = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        SCOPED_TRACE(e.folder);
        EXPECT_TRUE(png["signature"].toBool());
        EXPECT_TRUE(png["crc"].toBool());
        EXPECT_EQ(png["first"].toString(), "IHDR");
        EXPECT_EQ(png["last"].toString(), "IEND");
        EXPECT_EQ(png["width"].toInt(), e.width);
        EXPECT_EQ(png["height"].toInt(), e.height);
        // 8 bits per channel, RGBA, not interlaced.
        EXPECT_EQ(png["depth"].toInt(), 8);
        EXPECT_EQ(png["colour"].toInt(), 6);
        EXPECT_EQ(png["interlace"].toInt(), 0);
        EXPECT_TRUE(png["pixelBytes"].toBool());
        const QJsonObject texts = png["texts"].toObject();
        // The escaped name is spelled out here instead of being taken from thumbnailUri. The
        // temporary folder's path is put in as it is, so the check relies on that path having no
        // characters that a URI escapes.
        EXPECT_EQ(texts["Thumb::URI"].toString().toStdString(),
                  "file://" + qt_test::toPath(dir.path()) + "/foto%20(1)%20%C3%A8.jpg");
        // The time is read again from the file system rather than from the fixture's identity, so
        // a wrong identity cannot confirm itself.
        struct stat source {};
        ASSERT_EQ(::stat(picturePath.c_str(), &source), 0);
        EXPECT_EQ(texts["Thumb::MTime"].toString().toLongLong(), qint64(source.st_mtime));
        EXPECT_EQ(texts["Thumb::Size"].toString().toLongLong(), qint64(fs::file_size(picturePath)));
        EXPECT_EQ(texts["Thumb::Mimetype"].toString(), "image/jpeg");
        EXPECT_TRUE(png["nameIsMd5OfUri"].toBool());

        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type and keeps the permission bits along with the set-id and
        // sticky bits, so the match is exact: the owner reads and writes, and group and others get
        // nothing. The folders must be 0700 in the same way.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        // Nothing left over from writing it.
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()),
                                fs::directory_iterator()),
                  1);
    }
    struct stat st {};
    ASSERT_EQ(::stat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The environment belongs to the whole process, so the variable must not stay set for the
    // tests that run after this one.
    qunsetenv("XDG_CACHE_HOME");
}

// One store gives the lookup two thumbnails to choose from, and the size of the returned image
// tells which was taken. Both sides have to cover the drawing: 128 x 85 is wide enough for 100 x
// 100 but lacks 15 rows, so the large one is used. For 200 x 200 even the 171 rows of the large
// one fall short, and the answer is None.
TEST_F(ThumbnailCacheTest, LookupTakesTheSmallestThumbnailThatCoversTheDrawing) {
    cache = qtui::ThumbnailCache(root);
    ASSERT_TRUE(store(cache));  // normal 128 x 85 and large 256 x 171
    const std::pair<QSize, QSize> cases[] = {
        {QSize(50, 50), QSize(128, 85)},    {QSize(128, 85), QSize(128, 85)},
        {QSize(100, 100), QSize(256, 171)},  // 85 rows would be enlarged
        {QSize(256, 171), QSize(256, 171)}, {QSize(200, 200), QSize()},
        {QSize(2000, 2000), QSize()},       {QSize(0, 0), QSize()},
    };
    // An empty size in the table means that no thumbnail is expected.
    for (const auto& [drawn, size] : cases) {
        qtui::ThumbnailCache::Found found = lookup(file, drawn);
        EXPECT_EQ(found.kind, size.isEmpty() ? Kind::None : Kind::Picture) << drawn.width();
        if (!size.isEmpty()) {
            EXPECT_EQ(found.image.size(), size) << drawn.width();
        }
    }
    EXPECT_TRUE(
        qt_test::near(lookup(file, QSize(50, 50)).image.pixel(60, 40), qt_test::kBackdrop, 2));

    // A small picture's thumbnail is the whole picture, whatever the drawing.
    const std::string small = qt_test::toPath(dir.path()) + "/small.jpg";
    // At 100 x 60 the picture lies below both edges, so its thumbnail keeps every pixel it has.
    // Refusing it for a 200 x 200 drawing would gain nothing, as decoding the file gives no more
    // detail.
    qt_test::writePicture(small, 100, 60);
    const qtui::FileIdentity smallFile = identity(small);
    QImage whole(100, 60, QImage::Format_RGB32);
    whole.fill(Qt::white);
    ASSERT_TRUE(cache.store(small, smallFile, qtui::PictureFormat::Jpeg, QSize(100, 60), whole));
    EXPECT_EQ(cache.lookup(small, smallFile, QSize(200, 200)).image.size(), QSize(100, 60));
}

// Changes copies of the identity one field at a time and asks again with each, while the thumbnail
// on disk stays the same. Then it stores under the later time and checks that both the pixels and
// the written key are the new ones.
TEST_F(ThumbnailCacheTest, StaleThumbnailIsNotUsedAndStoreReplacesIt) {
    cache = qtui::ThumbnailCache(root);
    ASSERT_TRUE(store(cache));
    qtui::FileIdentity later = file;
    // A full second is added because a thumbnail records whole seconds; a smaller step could leave
    // the recorded value the same.
    later.mtimeNs += 1000000000;
    qtui::FileIdentity resized = file;
    // The modification time is unchanged here, so the recorded file size alone must give the
    // mismatch away.
    resized.size += 1;
    qtui::FileIdentity withinTheSecond = file;
    // Dividing and multiplying cuts the fraction off: 1700000000999999999 becomes
    // 1700000000000000000. The second is still the same, so the thumbnail must still be accepted.
    withinTheSecond.mtimeNs = file.mtimeNs / 1000000000 * 1000000000;
    EXPECT_EQ(lookup(later, QSize(50, 50)).kind, Kind::None);
    EXPECT_EQ(lookup(resized, QSize(50, 50)).kind, Kind::None);
    EXPECT_EQ(lookup(withinTheSecond, QSize(50, 50)).kind, Kind::Picture);

    // The store helper reads this member, so the next thumbnail is written with the later time.
    // The new colour then shows that the picture was replaced and not just its keys.
    file = later;
    picture.fill(qt_test::kBlock);
    ASSERT_TRUE(store(cache));
    qtui::ThumbnailCache::Found found = lookup(later, QSize(50, 50));
    ASSERT_EQ(found.kind, Kind::Picture);
    EXPECT_TRUE(qt_test::near(found.image.pixel(60, 40), qt_test::kBlock, 2));
    EXPECT_TRUE(QImage(QString::fromStdString(entry("normal", picturePath)))
                    .text("Thumb::MTime")
                    .toLongLong() == qtui::wholeSeconds(later.mtimeNs));
    // The file on disk still has its original time, one second before the thumbnail's. The times
    // have to be equal, so a thumbnail that claims to be newer than the file is refused as well.
    EXPECT_EQ(lookup(identity(picturePath), QSize(50, 50)).kind, Kind::None);
}

// Writes one variant after another to the same entry of the cache and looks it up each time. The
// variants start from an acceptable PNG and spoil one thing, so a refusal can be put down to that.
TEST_F(ThumbnailCacheTest, AnotherProgramsThumbnailIsUsedOnlyWhenItNamesThisFileAsItIs) {
    cache = qtui::ThumbnailCache(root);
    const std::string normal = entry("normal", picturePath);
    // Starts from the right keys. A null QString removes its key and any other value replaces or
    // adds one, which is how a case asks for a missing MTime.
    auto keys = [&](std::map<QString, QString> changes) {
        std::map<QString, QString> k = rightKeys();
        for (auto& [key, value] : changes) {
            if (value.isNull()) {
                k.erase(key);
            } else {
                k[key] = value;
            }
        }
        return k;
    };
    const QByteArray good = otherProgramPng(QSize(128, 85), rightKeys());
    // Larger than a normal thumbnail file can be: a private chunk of 200 KB before IEND.
    QByteArray padded = good.left(good.size() - 12);
    // The last 12 bytes of a PNG are the empty IEND chunk, so they are cut off and put back after
    // the extra chunk. The length field 00 03 0D 40 is 3 * 65536 + 13 * 256 + 64 = 200000. The
    // count of 8 has to be given because the literal begins with a zero byte, where a C string
    // would end.
    padded += QByteArray("\x00\x03\x0D\x40zzZz", 8) + QByteArray(200000, 'x') +
              QByteArray(4, '\0') + good.right(12);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool used;
    };
    // Thumb::Size may be absent but must match when present. An MTime with .5 after the right
    // number must not pass as that number. The 300 x 200 image has the right keys but exceeds the
    // 128 pixels of its folder.
    const Case cases[] = {
        {"right keys", good, true},
        {"right keys and size",
         otherProgramPng(QSize(128, 85), keys({{"Thumb::Size", QString::number(file.size)}})),
         true},
        {"another file's URI",
         otherProgramPng(QSize(128, 85), keys({{"Thumb::URI", "file:///elsewhere/foto.jpg"}})),
         false},
        {"no MTime", otherProgramPng(QSize(128, 85), keys({{"Thumb::MTime", QString()}})), false},
        {"MTime not a number",
         otherProgramPng(QSize(128, 85),
                         keys({{"Thumb::MTime", rightKeys()["Thumb::MTime"] + ".5"}})),
         false},
        {"another size", otherProgramPng(QSize(128, 85), keys({{"Thumb::Size", "12"}})), false},
        {"larger than its folder", otherProgramPng(QSize(300, 200), rightKeys()), false},
        {"larger file than its folder holds", padded, false},
        {"not a PNG", QByteArray("GIF89a") + good.mid(6), false},
    };
    for (const Case& c : cases) {
        writeBytes(normal, c.bytes);
        qtui::ThumbnailCache::Found found = lookup(file, QSize(50, 50));
        EXPECT_EQ(found.kind, c.used ? Kind::Picture : Kind::None) << c.what;
        if (c.used) {
            EXPECT_EQ(found.image.size(), QSize(128, 85)) << c.what;
            EXPECT_TRUE(qt_test::near(found.image.pixel(5, 5), QColor(10, 200, 30), 0)) << c.what;
        }
    }

    // A link in the cache to a good thumbnail elsewhere is not read.
    const std::string outside = qt_test::toPath(dir.path()) + "/outside.png";
    writeBytes(outside, good);
    // Creating a link fails while something exists at that path, so the last case's file has to go
    // first. The link's target holds the same bytes that were accepted in the first case, so just
    // the link itself can cause the refusal.
    fs::remove(normal);
    fs::create_symlink(outside, normal);
    EXPECT_EQ(lookup(file, QSize(50, 50)).kind, Kind::None);
}

// A recorded failure has the same MD5 name as a thumbnail but lies under fail, in this program's
// own folder. The lookup then answers Failed rather than None, which tells a caller that another
// decode of the same file is pointless. The record is tied to the modification time, so a changed
// file gets another chance.
TEST_F(ThumbnailCacheTest, OwnFailureIsRespectedWhileTheFileStaysTheSame) {
    cache = qtui::ThumbnailCache(root);
    ASSERT_TRUE(cache.storeFailure(picturePath, file));
    EXPECT_TRUE(fs::is_regular_file(root + "/fail/" + qtui::thumbnailFailFolder() + "/" +
                                    fs::path(entry("normal", picturePath)).filename().string()));
    EXPECT_EQ(lookup(file, QSize(50, 50)).kind, Kind::Failed);
    qtui::FileIdentity changed = file;
    changed.mtimeNs += 1000000000;
    EXPECT_EQ(lookup(changed, QSize(50, 50)).kind, Kind::None);

    // A thumbnail made meanwhile, by this program or another, comes first.
    writeBytes(entry("normal", picturePath), otherProgramPng(QSize(128, 85), rightKeys()));
    // The failure record is still on disk at this point, so this checks the order of the two and
    // not the record's absence.
    EXPECT_EQ(lookup(file, QSize(50, 50)).kind, Kind::Picture);

    // Another program's failures are its own: its decoder is not this one.
    const std::string other = qt_test::toPath(dir.path()) + "/other.jpg";
    qt_test::writePicture(other, 600, 400);
    const qtui::FileIdentity otherFile = identity(other);
    // The record's keys are right for the file, so the name of the folder it lies in is the one
    // reason to ignore it.
    writeBytes(root + "/fail/gnome-thumbnail-factory/" +
                   fs::path(entry("normal", other)).filename().string(),
               otherProgramPng(
                   QSize(1, 1),
                   {{"Thumb::URI", QString::fromStdString(qtui::thumbnailUri(other))},
                    {"Thumb::MTime", QString::number(qtui::wholeSeconds(otherFile.mtimeNs))}}));
    EXPECT_EQ(cache.lookup(other, otherFile, QSize(50, 50)).kind, Kind::None);
}

// Each case changes either the path or the image of a call that would otherwise succeed. The 50 x
// 50 image has the wrong proportions for 600 x 400. The 64 x 43 one has the right ones but too few
// pixels for 128 x 85.
TEST_F(ThumbnailCacheTest, StoreRefusesWhatWouldMakeAWrongThumbnail) {
    cache = qtui::ThumbnailCache(root);
    QImage stretched(50, 50, QImage::Format_RGB32);  // the strip's square of a 3:2 photo
    stretched.fill(Qt::white);
    QImage tooSmall = picture.scaled(64, 43);
    const std::string inside = root + "/normal/abc.png";
    // Puts a real PNG in the normal folder, so the refusal of that path comes from where the file
    // lies. Without such a rule, browsing the cache would fill it with thumbnails of thumbnails.
    writeBytes(inside, otherProgramPng(QSize(128, 85), {}));
    struct Case {
        const char* what;
        std::string path;
        QImage image;
    };
    const Case cases[] = {
        {"stretched", picturePath, stretched},
        {"would be enlarged", picturePath, tooSmall},
        {"no picture", picturePath, QImage()},
        {"relative path", "foto.jpg", picture},
        {"a file of the cache itself", inside, picture},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(cache.store(c.path, file, qtui::PictureFormat::Jpeg, QSize(600, 400), c.image))
            << c.what;
    }
    // A refusal must leave no file behind either, since another program could take a thumbnail
    // that exists for a good one.
    EXPECT_FALSE(fs::exists(entry("normal", picturePath)));
    EXPECT_FALSE(fs::exists(entry("normal", inside)));
}

TEST_F(ThumbnailCacheTest, UnwritableOrHostileCacheChangesNothingAndFailsNothing) {
    // This folder with its single file is what the links below point at. Its contents and its
    // count of entries show whether anything was written through a link.
    const std::string outside = qt_test::toPath(dir.path()) + "/outside";
    fs::create_directory(outside);
    const std::string outsideFile = outside + "/keep.txt";
    writeBytes(outsideFile, "keep");
    struct Case {
        const char* what;
        // Called in the loop, after the home has been made afresh, to bring it into the state of
        // the case. The lambdas hold references to the test's locals and to the fixture, so they
        // can be run only while this test is.
        std::function<std::string()> make;  // the cache's root
        // The expected outcome of both store and storeFailure, and it also decides what the lookup
        // should find.
        bool stores;
    };
    // A folder that is a link makes the store fail, whereas a link in place of the thumbnail
    // itself does not: the link is to be replaced by a regular file and its target left alone.
    std::vector<Case> cases = {
        {"the cache's home is a file",
         [&] {
             fs::remove_all(home);
             writeBytes(home, "x");
             return root;
         },
         false},
        {"the cache's home is missing",
         [&] {
             fs::remove_all(home);
             return root;
         },
         false},
        {"the cache is a file",
         [&] {
             writeBytes(root, "x");
             return root;
         },
         false},
        {"its folders are links out of it",
         [&] {
             fs::create_directories(root);
             for (const char* folder : {"normal", "large", "fail"}) {
                 fs::create_directory_symlink(outside, root + "/" + folder);
             }
             return root;
         },
         false},
        {"the cache is a link",
         [&] {
             fs::create_directory_symlink(outside, root);
             return root;
         },
         false},
        {"its thumbnail is a link out of it",
         [&] {
             fs::create_directories(root + "/normal");
             fs::create_symlink(outsideFile, entry("normal", picturePath));
             return root;
         },
         true},
    };
    // Permission bits do not hold root back, so a read-only folder would prove nothing there,
    // while giving a folder to another user needs root's rights. The user the test runs as
    // therefore decides which of the two cases can be tried.
    if (::geteuid() == 0) {
        cases.push_back({"the cache belongs to someone else",
                         [&] {
                             fs::create_directories(root);
                             EXPECT_EQ(::chown(root.c_str(), 65534, 65534), 0);
                             return root;
                         },
                         false});
    } else {
        cases.push_back({"the cache is read-only",
                         [&] {
                             fs::create_directories(root);
                             // Read and search are left and write is taken away, so the folder can
                             // be looked into but nothing can be created in it.
                             fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec);
                             return root;
                         },
                         false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Starts each round from an empty home, whatever the case before it left there, be it a
        // plain file, links or nothing at all.
        fs::remove_all(home, ec);  // links are removed, never followed
        fs::create_directory(home);
        cache = qtui::ThumbnailCache(c.make());
        messages = 0;
        // The counting handler is in place just for the three calls under test, and the earlier
        // one is put back before the checks, so messages from elsewhere are not counted.
        QtMessageHandler before = qInstallMessageHandler(countMessage);
        const bool stored = store(cache);
        const bool failureStored = cache.storeFailure(picturePath, file);
        const Kind found = lookup(file, QSize(50, 50)).kind;
        qInstallMessageHandler(before);
        EXPECT_EQ(stored, c.stores);
        EXPECT_EQ(failureStored, c.stores);
        // Where writing works, a thumbnail and a failure record now both exist, and the thumbnail
        // is the one that must be reported.
        EXPECT_EQ(found, c.stores ? Kind::Picture : Kind::None);
        EXPECT_EQ(messages, 0);
        // Nothing outside the cache changed.
        EXPECT_EQ(readBytes(outsideFile), "keep");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        EXPECT_FALSE(fs::is_symlink(entry("normal", picturePath), ec));
        // Gives the owner full rights again, without which the read-only folder could not be
        // cleared by the next round or by the temporary folder's own clean-up. Cases without a
        // root just set the error code, which is ignored.
        fs::permissions(root, fs::perms::owner_all, ec);
    }
}

}  // namespace

namespace {

// A JPEG whose header is sound and whose Huffman table is not: the decoder refuses it.
QByteArray undecodableJpeg() {
    // Just the table is damaged after a normal encoding, so the size can still be read and the
    // failure comes when the pixels are decoded. That is the situation in which a failure has to
    // be recorded.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes = qt_test::jpegBytes(image, 90);
    // FF C4 is the JPEG marker that opens a Huffman table. After its two bytes come two of length
    // and one naming the table, so the 16 counts of codes begin at offset 5. With 255 in each they
    // add up to 4080, where a table may hold 256 at most.
    const qsizetype table = bytes.indexOf("\xFF\xC4");
    EXPECT_GT(table, 0);
    for (int i = 0; i < 16; ++i) {
        bytes[table + 5 + i] = char(0xFF);  // counts of codes far beyond 256
    }
    return bytes;
}

// Fills in a source by hand, without a file, so that picture sizes up to 6000 x 6000 cost nothing
// to try. Header and shown size are the same here, as for a picture that is not turned.
qtui::PictureSource sourceOf(qtui::PictureFormat format, int w, int h) {
    qtui::PictureSource s;
    s.header.format = format;
    s.header.width = w;
    s.header.height = h;
    s.shown = QSize(w, h);
    return s;
}

// Checks the planning alone: nothing is decoded and the path names no file made by the test. The
// job must decode to the smallest thumbnail size that covers the target on both sides, or there
// must be no job at all.
TEST(ThumbnailJob, OnlyAStillPictureDrawnReducedToAThumbnailsSize) {
    using qtui::PictureFormat;
    struct Case {
        const char* what;
        qtui::PictureSource source;
        QSize target;
        QRect region;
        QSize decoded;  // empty: not a thumbnail's decode
    };
    // A 100 x 100 target needs the large size because 128 x 85 has too few rows. The panorama of
    // 6000 x 100 would have about 4 rows at 256 wide, far below the 50 wanted. The 40 x 30 picture
    // is smaller than its target, so reducing it to a thumbnail has no use.
    const Case cases[] = {
        {"the strip", sourceOf(PictureFormat::Jpeg, 6000, 4000), {50, 50}, {}, {128, 85}},
        {"the strip at scale 2",
         sourceOf(PictureFormat::Jpeg, 6000, 4000),
         {100, 100},
         {},
         {256, 171}},
        {"upright", sourceOf(PictureFormat::Jpeg, 4000, 6000), {50, 50}, {}, {85, 128}},
        {"a BMP", sourceOf(PictureFormat::Bmp, 600, 400), {50, 50}, {}, {128, 85}},
        {"an animation keeps its frames", sourceOf(PictureFormat::Gif, 600, 400), {50, 50}, {}, {}},
        {"a part", sourceOf(PictureFormat::Jpeg, 6000, 4000), {50, 50}, {0, 0, 8, 8}, {}},
        {"larger than a thumbnail", sourceOf(PictureFormat::Jpeg, 6000, 4000), {300, 200}, {}, {}},
        {"not reduced", sourceOf(PictureFormat::Jpeg, 40, 30), {50, 50}, {}, {}},
        {"a panorama", sourceOf(PictureFormat::Jpeg, 6000, 100), {50, 50}, {}, {}},
    };
    for (const Case& c : cases) {
        auto job = qtui::thumbnailJob({"/p/a.jpg", c.target, c.region}, c.source);
        EXPECT_EQ(job.has_value(), !c.decoded.isEmpty()) << c.what;
        if (job) {
            EXPECT_EQ(job->decode.target, c.decoded) << c.what;
            EXPECT_TRUE(job->decode.region.isEmpty()) << c.what;
            // The thumbnail and the drawing made from it exist at the same time, so the cost has
            // to include the target at 4 bytes a pixel on top of the decode: 50 * 50 * 4 = 10000
            // for the strip.
            EXPECT_GE(job->cost, qtui::planDecode(c.source, job->decode).cost +
                                     4LL * c.target.width() * c.target.height())
                << c.what;
        }
    }
}

// A 600 x 400 JPEG of one colour whose EXIF segment states `orientation` and embeds the
// JPEG `thumbnail`.
const QColor kMainColour(220, 30, 30);
QByteArray withEmbeddedThumbnail(const QByteArray& thumbnail, int orientation) {
    using namespace testing_support;
    // The colour differs from both halves of the camera's thumbnail, so a single pixel of the
    // result tells which of the two pictures was drawn.
    QImage main(600, 400, QImage::Format_RGB32);
    main.fill(kMainColour);
    const QByteArray bytes = qt_test::jpegBytes(main, 90);
    const Bytes small(thumbnail.begin(), thumbnail.end());
    // The thumbnail's bytes follow the tags directly, and the tags state their length, so both
    // must come from the same array. Marker 0xE1 is the APP1 segment, where EXIF data lies in a
    // JPEG.
    const Bytes body = exifBody({orientationTag(unsigned(orientation))},
                                thumbnailTags(1, std::uint32_t(small.size()))) +
                       small;
    const Bytes whole = afterStart(Bytes(bytes.begin(), bytes.end()), segment(0xE1, body));
    return QByteArray(reinterpret_cast<const char*>(whole.data()), qsizetype(whole.size()));
}

// A camera's thumbnail of w x h: its left half green, its right half blue, so that how it
// was turned shows.
const QColor kLeftColour(30, 190, 40);
const QColor kRightColour(30, 60, 220);
// Two colours are needed because one could not show a turn. The whole image is filled with the
// right colour first and the left half is painted over it.
QByteArray cameraThumbnail(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kRightColour);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            image.setPixelColor(x, y, kLeftColour);
        }
    }
    return qt_test::jpegBytes(image, 90);
}

// Embeds different thumbnails in the same red picture and decodes each for a given target. The
// count of finished decodes and the colour of the result show whether the embedded one was drawn
// or the picture itself was decoded.
TEST_F(ThumbnailCacheTest, EmbeddedThumbnailIsDrawnOnlyWhenItShowsThePictureAtTheDrawnSize) {
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(home));
    QByteArray corrupt = cameraThumbnail(160, 107);
    const qsizetype table = corrupt.indexOf("\xFF\xC4");
    ASSERT_GT(table, 0);
    for (int i = 0; i < 16; ++i) {
        corrupt[table + 5 + i] = char(0xFF);  // a sound header, a Huffman table beyond use
    }
    QImage png(160, 107, QImage::Format_RGB32);
    png.fill(kLeftColour);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(png.save(&buffer, "png"));
    struct Case {
        const char* what;
        QByteArray thumbnail;
        int orientation;
        QSize target;
        bool embeddedDrawn;
    };
    // A picture of 600 x 400 reduced to 160 wide has 400 * 160 / 600 = 106.7 rows, so 160 x 107
    // has its shape and 160 x 120 does not. Orientations 6 and 8 swap the sides: the thumbnail
    // then shows as 107 x 160, which covers 33 x 50 but not 120 x 180.
    const Case cases[] = {
        {"reduced", cameraThumbnail(160, 107), 1, {50, 33}, true},
        {"its very size", cameraThumbnail(160, 107), 1, {160, 107}, true},
        {"turned as the picture", cameraThumbnail(160, 107), 6, {33, 50}, true},
        {"mirrored and turned", cameraThumbnail(160, 107), 8, {33, 50}, true},
        {"larger than it", cameraThumbnail(160, 107), 1, {200, 133}, false},
        {"larger than it, turned", cameraThumbnail(160, 107), 6, {120, 180}, false},
        {"4:3 with bars for a 3:2 picture", cameraThumbnail(160, 120), 1, {50, 33}, false},
        {"corrupt", corrupt, 1, {50, 33}, false},
        {"not a JPEG", pngBytes, 1, {50, 33}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The number gives each case a file of its own and so an entry of its own in the cache;
        // nothing kept for one case can answer another.
        const std::string path =
            qt_test::writeFile(dir, QString("camera%1.jpg").arg(++n),
                               withEmbeddedThumbnail(c.thumbnail, c.orientation));
        const std::optional<qtui::PictureSource> source = qtui::probePicture(path);
        ASSERT_TRUE(source);
        // Makes sure that the embedded thumbnail was found. Otherwise the cases that expect it to
        // be passed over would succeed without testing anything.
        ASSERT_GT(source->header.exifThumbnail.length, 0);
        const qtui::DecodeRequest request{path, c.target, QRect()};
        const std::optional<qtui::ThumbnailJob> job = qtui::thumbnailJob(request, *source);
        ASSERT_TRUE(job);
        std::function<void()> writeBack;
        // Read before the call so that the difference afterwards counts the decodes this call
        // made.
        const long long decodes = qtui::decodesFinished();
        const qtui::Decoded got =
            qtui::decodeThumbnail(request, *source, *job, job->cost, &writeBack);
        ASSERT_EQ(got.image.size(), c.target);
        EXPECT_EQ(got.covers, QRectF(QPointF(0, 0), QSizeF(c.target)));
        ASSERT_TRUE(got.source);
        EXPECT_EQ(got.source->identity, source->identity);
        const int w = c.target.width(), h = c.target.height();
        if (!c.embeddedDrawn) {
            // An unsuitable or corrupt thumbnail must lead to exactly one decode of the picture
            // and to a normal result, not to a failure.
            EXPECT_EQ(qtui::decodesFinished(), decodes + 1);
            EXPECT_TRUE(qt_test::near(got.image.pixel(w / 2, h / 2), kMainColour, 16));
            EXPECT_TRUE(writeBack);  // made from the picture: the cache may have it
            continue;
        }
        // The picture was not decoded, and the camera's thumbnail is not the cache's.
        EXPECT_EQ(qtui::decodesFinished(), decodes);
        EXPECT_FALSE(writeBack);
        EXPECT_FALSE(fs::exists(entry("normal", path)));
        // Stored left goes to the top under 6, to the bottom under 8.
        const QPoint left = c.orientation == 1   ? QPoint(w / 5, h / 2)
                            : c.orientation == 6 ? QPoint(w / 2, h / 5)
                                                 : QPoint(w / 2, h - 1 - h / 5);
        // The points lie a fifth in from opposite ends, away from the middle where scaling blends
        // the colours. For 50 x 33 upright they are (10, 16) and (39, 16); for 33 x 50 under
        // orientation 6 they are (16, 10) and (16, 39).
        const QPoint right = c.orientation == 1   ? QPoint(w - 1 - w / 5, h / 2)
                             : c.orientation == 6 ? QPoint(w / 2, h - 1 - h / 5)
                                                  : QPoint(w / 2, h / 5);
        EXPECT_TRUE(qt_test::near(got.image.pixel(left), kLeftColour, 24));
        EXPECT_TRUE(qt_test::near(got.image.pixel(right), kRightColour, 24));
    }
    // Without the room for either, neither is decoded, and no failure is recorded.
    const std::string path =
        qt_test::writeFile(dir, "tight.jpg", withEmbeddedThumbnail(cameraThumbnail(160, 107), 1));
    const std::optional<qtui::PictureSource> source = qtui::probePicture(path);
    ASSERT_TRUE(source);
    const qtui::DecodeRequest request{path, QSize(50, 33), QRect()};
    const std::optional<qtui::ThumbnailJob> job = qtui::thumbnailJob(request, *source);
    ASSERT_TRUE(job);
    std::function<void()> writeBack;
    // The limit of 1024 is below what the drawing alone needs, 50 * 33 * 4 = 6600. Lack of room
    // says nothing about the file, so there must be no write-back: a recorded failure would keep
    // the picture from being tried again when there is room.
    const qtui::Decoded got = qtui::decodeThumbnail(request, *source, *job, 1024, &writeBack);
    EXPECT_TRUE(got.image.isNull());
    EXPECT_FALSE(writeBack);
    ASSERT_TRUE(got.source);
    qunsetenv("XDG_CACHE_HOME");
}

// Follows one picture through a cold and a warm cache, then a file that cannot be decoded, then a
// cache that cannot be written. The write-back is returned to the caller as a function, so the
// drawing can be delivered first and the caller has to run it afterwards.
TEST_F(ThumbnailCacheTest, ThumbnailDecodeAsksTheCacheFirstAndWritesBackAfterAnswering) {
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(home));
    const std::optional<qtui::PictureSource> source = qtui::probePicture(picturePath);
    ASSERT_TRUE(source);
    const qtui::DecodeRequest request{picturePath, QSize(50, 50), QRect()};
    const std::optional<qtui::ThumbnailJob> job = qtui::thumbnailJob(request, *source);
    ASSERT_TRUE(job);

    std::function<void()> writeBack;
    long long decodes = qtui::decodesFinished();
    // Nothing is cached yet, so this decodes the file once and must hand out a write-back.
    qtui::Decoded cold = qtui::decodeThumbnail(request, *source, *job, job->cost, &writeBack);
    EXPECT_EQ(qtui::decodesFinished(), decodes + 1);
    ASSERT_EQ(cold.image.size(), QSize(50, 50));
    EXPECT_EQ(cold.covers, QRectF(0, 0, 50, 50));
    ASSERT_TRUE(writeBack);
    EXPECT_FALSE(fs::exists(entry("normal", picturePath)));  // not before the answer went
    // What is stored is the 128 x 85 thumbnail of the job and not the 50 x 50 drawing, whose
    // square shape would be wrong for a 3:2 picture.
    writeBack();
    EXPECT_EQ(QImage(QString::fromStdString(entry("normal", picturePath))).size(), QSize(128, 85));

    decodes = qtui::decodesFinished();
    // The variable still holds the function from the first call. The call has to clear it, as the
    // check for an empty one below requires, or the caller would store the same thumbnail again.
    qtui::Decoded warm = qtui::decodeThumbnail(request, *source, *job, job->cost, &writeBack);
    EXPECT_EQ(qtui::decodesFinished(), decodes);  // from the cache
    EXPECT_FALSE(writeBack);
    ASSERT_EQ(warm.image.size(), QSize(50, 50));
    ASSERT_TRUE(warm.source);
    EXPECT_EQ(warm.source->identity, source->identity);
    // Both drawings are tested at the same two points, one in the middle and one near a corner, so
    // going by way of the cache must not change what is seen.
    for (const QImage& image : {cold.image, warm.image}) {
        EXPECT_TRUE(qt_test::near(image.pixel(25, 25), qt_test::kBlock, 16));
        EXPECT_TRUE(qt_test::near(image.pixel(3, 3), qt_test::kBackdrop, 16));
    }

    // A file that cannot be decoded is recorded, and not decoded again while it stays so.
    const std::string broken = qt_test::writeFile(dir, "broken.jpg", undecodableJpeg());
    const std::optional<qtui::PictureSource> brokenSource = qtui::probePicture(broken);
    ASSERT_TRUE(brokenSource);
    const qtui::DecodeRequest brokenRequest{broken, QSize(32, 32), QRect()};
    const std::optional<qtui::ThumbnailJob> brokenJob =
        qtui::thumbnailJob(brokenRequest, *brokenSource);
    ASSERT_TRUE(brokenJob);
    // The result has no image, but there is a write-back all the same: here it records the failure
    // instead of a thumbnail.
    qtui::Decoded failed = qtui::decodeThumbnail(brokenRequest, *brokenSource, *brokenJob,
                                                 brokenJob->cost, &writeBack);
    EXPECT_TRUE(failed.image.isNull());
    ASSERT_TRUE(writeBack);
    writeBack();
    // The count is taken afresh after the first attempt, so the check that follows concerns the
    // second one alone. That one has to be answered from the failure record.
    decodes = qtui::decodesFinished();
    failed = qtui::decodeThumbnail(brokenRequest, *brokenSource, *brokenJob, brokenJob->cost,
                                   &writeBack);
    EXPECT_EQ(qtui::decodesFinished(), decodes);
    EXPECT_TRUE(failed.image.isNull());
    EXPECT_TRUE(failed.source.has_value());  // as the file is: the view shows the placeholder

    // With a cache that cannot be written, the picture is the same and nothing fails.
    qputenv("XDG_CACHE_HOME",
            QByteArray::fromStdString(qt_test::toPath(dir.filePath("broken.jpg"))));
    // The cache's home now names broken.jpg, a regular file, so no folder can be made below it.
    const std::string other = qt_test::toPath(dir.path()) + "/other.jpg";
    qt_test::writePicture(other, 600, 400);
    const qtui::DecodeRequest otherRequest{other, QSize(50, 50), QRect()};
    const std::optional<qtui::PictureSource> otherSource = qtui::probePicture(other);
    ASSERT_TRUE(otherSource);
    // The limit comes from the first picture's job. It is enough here because both pictures are
    // 600 x 400 and drawn at 50 x 50.
    qtui::Decoded unwritable = qtui::decodeThumbnail(
        otherRequest, *otherSource, *qtui::thumbnailJob(otherRequest, *otherSource), job->cost,
        &writeBack);
    EXPECT_EQ(unwritable.image.size(), QSize(50, 50));
    ASSERT_TRUE(writeBack);
    // The write-back is still offered, as the decode did succeed. Running it has to pass quietly
    // although nothing can be stored.
    writeBack();
    qunsetenv("XDG_CACHE_HOME");
}

}  // namespace
