// Files that change, lie or block, shown by the real browser view: a fifo in place of a
// picture, photos beyond the old decoding limit, a file replaced by another of the same
// size, headers that claim absurd sizes, addresses that would change the path or the
// markup, a header read that never answers, and the end of the process with a worker
// stuck in the kernel.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser_view_fixture.h"
#include "browserview/browser_view.h"
#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "platform/percent_encoding.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/picture_workers.h"
#include "qt/browser/qt_browser_view.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"
#include "qt_test_support.h"
#include "support/doubles.h"

namespace {

using browserview::escapeMarkup;

// What the tests allow for one step: generous, a check that the view keeps answering,
// not a measure of its speed.
constexpr int kStepMs = 1000;

using qt_test::toPath;

// What a wait is allowed here, and how far a colour may move through JPEG at the
// quality written here.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    return qt_test::waitUntil(done, timeoutMs);
}
bool near(QRgb a, QColor b, int tolerance = 24) {
    return qt_test::near(a, b, tolerance);
}
QRect colourBox(const QImage& shot, QColor colour, int tolerance = 24) {
    return qt_test::colourBox(shot, colour, tolerance);
}
QByteArray jpegBytes(const QImage& image) {
    return qt_test::jpegBytes(image, 90);
}

const QColor kPlaceholderFill(0xc0, 0xc0, 0xc0);
const QColor kPlaceholderInk(0x60, 0x60, 0x60);

class ViewReliabilityTest : public qt_test::BrowserViewFixture {
  protected:
    void SetUp() override {
        BrowserViewFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // What the program does when an image page completes: it reads the natural
        // size and writes the image markup with it (or with the size it fits).
        control.onDocumentComplete = [this](const std::string& url) {
            ++completions;
            if (url == "about:blank" || !rewrite) {
                return;
            }
            browserview::Document& doc = control.GetDocument();
            browserview::ImageElement* image = doc.image(0);
            ASSERT_NE(image, nullptr);
            long long w = fitted ? fitted->width() : image->width();
            long long h = fitted ? fitted->height() : image->height();
            std::string tag = doc.activeElement().innerHTML();
            tag.pop_back();
            doc.activeElement().setInnerHTML(tag + "WIDTH=" + std::to_string(w) +
                                             " HEIGHT=" + std::to_string(h) + ">");
        };
    }

    // A step: the navigation must complete within the step's bound.
    bool step(const std::string& address) {
        int before = completions;
        control.Navigate2(address);
        return waitUntil([&] { return completions > before; }, kStepMs);
    }

    // A photo of four grey quadrants, so a screenshot tells which part is drawn. Grey
    // keeps the test's own memory and encoding time low.
    std::string writeQuadrants(const QString& name, QSize size, const int greys[4]) {
        QImage image(size, QImage::Format_Grayscale8);
        for (int y = 0; y < size.height(); ++y) {
            uchar* line = image.scanLine(y);
            int top = y < size.height() / 2 ? 0 : 2;
            std::memset(line, greys[top], std::size_t(size.width() / 2));
            std::memset(line + size.width() / 2, greys[top + 1],
                        std::size_t(size.width() - size.width() / 2));
        }
        return writeFile(name, jpegBytes(image));
    }

    bool showsPlaceholder() {
        QImage shot = settledShot();
        QRect ink = colourBox(shot, kPlaceholderInk, 8);
        return !ink.isEmpty() && !colourBox(shot, kPlaceholderFill, 8).isEmpty();
    }

    QSize naturalSize() {
        browserview::ImageElement* image = doc().image(0);
        return image != nullptr ? QSize(int(image->width()), int(image->height())) : QSize();
    }

    int completions = 0;
    bool rewrite = true;
    std::optional<QSize> fitted;
};

const QSize kPlaceholder(qtui::kPlaceholderWidth, qtui::kPlaceholderHeight);

TEST_F(ViewReliabilityTest, FifoInPlaceOfAPictureNeverBlocksTheView) {
    std::string a = writeJpeg("a.jpg", {60, 40}, Qt::red);
    std::string b = writeJpeg("b.jpg", {60, 40}, Qt::green);
    std::string c = toPath(dir.filePath("c.jpg"));
    std::string d = writeJpeg("d.jpg", {60, 40}, Qt::blue);
    ASSERT_TRUE(step(a));
    ASSERT_FALSE(colourBox(settledShot(), Qt::red).isEmpty());

    // b is swapped for a fifo no one writes to; c is a fifo that another process keeps
    // open for writing, so an opening for reading would succeed and a read wait.
    ASSERT_EQ(::unlink(b.c_str()), 0);
    ASSERT_EQ(::mkfifo(b.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0);
    int writer = ::open(c.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    for (const std::string& fifo : {b, c}) {
        SCOPED_TRACE(fifo);
        ASSERT_TRUE(step(fifo)) << "the step was not handled within a second";
        EXPECT_EQ(naturalSize(), kPlaceholder);
        EXPECT_TRUE(showsPlaceholder());
    }
    ASSERT_TRUE(step(d));
    EXPECT_EQ(naturalSize(), QSize(60, 40));
    EXPECT_EQ(colourBox(settledShot(), Qt::blue).size(), QSize(60, 40));

    // A strip of all four: the fifos show the placeholder, the pictures themselves.
    doc().activeElement().setInnerHTML("<IMG src=\"" + a + "\" WIDTH=50 HEIGHT=50><IMG src=\"" + b +
                                       "\" WIDTH=50 HEIGHT=50><IMG src=\"" + c +
                                       "\" WIDTH=50 HEIGHT=50><IMG src=\"" + d +
                                       "\" WIDTH=50 HEIGHT=50>");
    QImage strip = settledShot();
    EXPECT_EQ(colourBox(strip, Qt::red).size(), QSize(50, 50));
    EXPECT_EQ(colourBox(strip, Qt::blue).size(), QSize(50, 50));
    QRect placeholders = colourBox(strip, kPlaceholderInk, 8);
    EXPECT_EQ(placeholders.width(), 100);
    EXPECT_NEAR(placeholders.height(), 50, 1);
    ::close(writer);
}

TEST_F(ViewReliabilityTest, PhotosOfManyMegapixelsShowAtTheirNaturalSizeAndFitted) {
    const int greys[4] = {40, 100, 160, 220};
    auto grey = [](int v) { return QColor(v, v, v); };
    for (QSize size : {QSize(8000, 6000), QSize(12000, 8000)}) {
        SCOPED_TRACE(size.width());
        std::string path = writeQuadrants(QString("foto%1.jpg").arg(size.width()), size, greys);

        // Windowed: drawn at the natural size; the view shows its top left corner, and
        // after a scroll its bottom right one.
        fitted.reset();
        ASSERT_TRUE(step(path));
        EXPECT_EQ(naturalSize(), size);
        QImage topLeft = settledShot();
        EXPECT_TRUE(near(topLeft.pixel(20, 20), grey(greys[0])));
        EXPECT_TRUE(near(topLeft.pixel(500, 400), grey(greys[0])));
        doc().scrollTo(size.width(), size.height());
        QImage bottomRight = settledShot();
        EXPECT_TRUE(near(bottomRight.pixel(20, 20), grey(greys[3])));
        EXPECT_TRUE(near(bottomRight.pixel(500, 400), grey(greys[3])));

        // Fitted into the view: all four quadrants where they belong.
        fitted = QSize(600, 400);
        ASSERT_TRUE(step(path));
        QImage whole = settledShot();
        EXPECT_TRUE(near(whole.pixel(150, 100), grey(greys[0])));
        EXPECT_TRUE(near(whole.pixel(450, 100), grey(greys[1])));
        EXPECT_TRUE(near(whole.pixel(150, 300), grey(greys[2])));
        EXPECT_TRUE(near(whole.pixel(450, 300), grey(greys[3])));
    }
    // What is kept of them is bounded: never a whole photo at its natural size.
    EXPECT_LE(pictures.cache().used(), qtui::kPictureBudget);
}

TEST_F(ViewReliabilityTest, FileReplacedByAnotherOfTheSameSizeShowsTheNewPicture) {
    // Three pictures of the same size, padded after their end to the same length.
    QByteArray red = jpegBytes([] {
        QImage i(64, 48, QImage::Format_RGB32);
        i.fill(Qt::red);
        return i;
    }());
    QByteArray blue = jpegBytes([] {
        QImage i(64, 48, QImage::Format_RGB32);
        i.fill(Qt::blue);
        return i;
    }());
    QByteArray green = jpegBytes([] {
        QImage i(64, 48, QImage::Format_RGB32);
        i.fill(Qt::green);
        return i;
    }());
    qsizetype length = std::max({red.size(), blue.size(), green.size()}) + 16;
    for (QByteArray* bytes : {&red, &blue, &green}) {
        bytes->append(QByteArray(length - bytes->size(), '\0'));
    }
    std::string path = writeFile("foto.jpg", red);
    struct stat first {};
    ASSERT_EQ(::stat(path.c_str(), &first), 0);
    ASSERT_TRUE(step(path));
    EXPECT_EQ(colourBox(settledShot(), Qt::red).size(), QSize(64, 48));

    // Rewritten in place, its modification time put back: only the change time tells.
    writeFile("foto.jpg", blue);
    struct timespec times[2] = {first.st_atim, first.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(step(path));
    QImage shot = settledShot();
    EXPECT_EQ(colourBox(shot, Qt::blue).size(), QSize(64, 48));
    EXPECT_TRUE(colourBox(shot, Qt::red).isEmpty());

    // Replaced by another file renamed over it, same times: a new inode.
    std::string other = writeFile("nuova.jpg", green);
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    ASSERT_TRUE(step(path));
    shot = settledShot();
    EXPECT_EQ(colourBox(shot, Qt::green).size(), QSize(64, 48));
    EXPECT_TRUE(colourBox(shot, Qt::blue).isEmpty());
}

QByteArray le32(qint64 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) {
        b[i] = char((v >> (8 * i)) & 0xFF);
    }
    return b;
}

QByteArray bmpHeader(qint32 width, qint32 height) {
    QByteArray info;
    info += le32(40) + le32(width) + le32(height);
    info += QByteArray("\x01\x00\x18\x00", 4);  // one plane, 24 bits
    info += le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
    QByteArray file = "BM" + le32(14 + 40 + 12) + le32(0) + le32(14 + 40) + info;
    return file + QByteArray(12, '\x7f');
}

QByteArray gifHeader(int width, int height) {
    QByteArray b = "GIF89a";
    b += char(width & 0xFF);
    b += char(width >> 8);
    b += char(height & 0xFF);
    b += char(height >> 8);
    b += QByteArray("\x80\x00\x00", 3);  // a global table of two colours
    b += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    b += QByteArray(",\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);  // a 1 x 1 frame
    b += QByteArray("\x02\x02\x44\x01\x00;", 6);
    return b;
}

QByteArray jpegHeader(int width, int height) {
    QByteArray b("\xFF\xD8", 2);
    b += QByteArray("\xFF\xC0\x00\x11\x08", 5);
    b += char(height >> 8);
    b += char(height & 0xFF);
    b += char(width >> 8);
    b += char(width & 0xFF);
    b += QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    b += QByteArray("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
    return b + QByteArray("\x00\x00\xFF\xD9", 4);
}

TEST_F(ViewReliabilityTest, HeadersClaimingAbsurdSizesShowThePlaceholderAndStepsGoOn) {
    std::string good = writeJpeg("buona.jpg", {80, 60}, Qt::blue);
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"enorme.bmp", bmpHeader(2147483647, 2147483647)},
        {"capovolta.bmp", bmpHeader(2147483647, -2147483647)},
        {"larga.bmp", bmpHeader(40000000, 1)},
        {"enorme.gif", gifHeader(65535, 65535)},
        {"enorme.jpg", jpegHeader(65535, 65535)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeFile(c.name, c.bytes);
        ASSERT_TRUE(step(path));
        EXPECT_EQ(naturalSize(), kPlaceholder);
        QImage shot = settledShot();
        QRect ink = colourBox(shot, kPlaceholderInk, 8);
        EXPECT_EQ(ink.size(), kPlaceholder) << "the placeholder, at a size the page holds";

        // The program stays able to step.
        ASSERT_TRUE(step(good));
        EXPECT_EQ(colourBox(settledShot(), Qt::blue).size(), QSize(80, 60));
    }

    // Markup that asks for an absurd size still lays out, and shows the placeholder.
    rewrite = false;
    ASSERT_TRUE(step(writeFile("enorme2.bmp", bmpHeader(2147483647, 2147483647))));
    std::string tag = doc().activeElement().innerHTML();
    tag.pop_back();
    doc().activeElement().setInnerHTML(tag + "WIDTH=2147483647 HEIGHT=2147483647>");
    QImage shot = settledShot();
    EXPECT_TRUE(near(shot.pixel(320, 240), kPlaceholderFill, 8));
    EXPECT_GT(doc().bodyScrollHeight(), 480);
}

TEST_F(ViewReliabilityTest, AddressesNeverChangeThePathTheyNameNorTheMarkup) {
    // A picture named "a" with no extension: a path cut at a NUL byte would name it.
    std::string a = writeJpeg("a", {30, 20}, Qt::red);
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    writeJpeg("sub/x.jpg", {30, 20}, Qt::red);
    std::string folder = platform::percentEncodePath(toPath(dir.path()));
    const std::string refused[] = {
        a + std::string("\0.jpg", 5),
        "file://" + folder + "/a%00.jpg",
        "file://" + folder + "/sub%2Fx.jpg",
    };
    for (const std::string& address : refused) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(step(address));
        EXPECT_EQ(naturalSize(), kPlaceholder);
        QImage shot = settledShot();
        EXPECT_TRUE(colourBox(shot, Qt::red).isEmpty());
        EXPECT_EQ(colourBox(shot, kPlaceholderInk, 8).size(), kPlaceholder);
    }

    // A file URL given as it is, with characters that would end the attribute: the page
    // keeps one IMG whose source is that address, and shows that file at its size.
    std::string name = "q\" WIDTH=7 HEIGHT=7 alt=\"x.jpg";
    writeJpeg(QString::fromStdString(name), {40, 30}, Qt::blue);
    std::string address = "file://" + folder + "/" + name;
    ASSERT_TRUE(step(address));
    EXPECT_EQ(naturalSize(), QSize(40, 30));
    std::string tag = doc().activeElement().innerHTML();
    EXPECT_EQ(tag.rfind("<IMG src=\"" + escapeMarkup(address) + "\"WIDTH=40 HEIGHT=30>", 0), 0u)
        << tag;
    EXPECT_EQ(colourBox(settledShot(), Qt::blue).size(), QSize(40, 30));
}

TEST_F(ViewReliabilityTest, WorkersStuckInTheKernelLeaveOneForThePictureOnScreen) {
    std::string good = writeJpeg("buona.jpg", {80, 60}, Qt::blue);
    // Other work held in the kernel, as a hung mount would hold it: each job waits to open
    // a fifo until the test writes to it. Of the two header workers, only one takes such
    // work; the other is kept for the picture on screen.
    std::string hang = toPath(dir.filePath("hang"));
    ASSERT_EQ(::mkfifo(hang.c_str(), 0600), 0);
    auto entered = std::make_shared<std::atomic<int>>(0);
    auto left = std::make_shared<std::atomic<int>>(0);
    auto givenUp = std::make_shared<std::atomic<int>>(0);
    int abandonedBefore = qtui::PictureWorkers::instance().abandoned();
    for (int i = 0; i < 2; ++i) {
        qtui::PictureWorkers::instance().submit(
            qtui::PictureWorkers::Lane::Header,
            [hang, entered, left] {
                ++*entered;
                {
                    qtui::PictureWorkers::SystemCall call;
                    int fd = ::open(hang.c_str(), O_RDONLY);
                    if (fd >= 0) {
                        ::close(fd);
                    }
                }
                ++*left;
            },
            [givenUp] { ++*givenUp; });
    }
    ASSERT_TRUE(waitUntil([&] { return *entered == 1; }));

    // The picture's header is read at once, not after a wait, and never stands for a
    // failure of the file.
    ASSERT_TRUE(step(good));
    EXPECT_EQ(naturalSize(), QSize(80, 60));
    EXPECT_EQ(colourBox(settledShot(), Qt::blue).size(), QSize(80, 60));

    // The stuck workers are given up and replaced, one after the other, and each job
    // hears it.
    ASSERT_TRUE(waitUntil(
        [&] { return qtui::PictureWorkers::instance().abandoned() >= abandonedBefore + 2; }));
    EXPECT_EQ(*entered, 2);
    EXPECT_EQ(*givenUp, 2) << "each job hears that its worker was given up";
    ASSERT_TRUE(step(good));
    EXPECT_EQ(naturalSize(), QSize(80, 60));

    // Let the stuck workers go.
    int writer = ::open(hang.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(waitUntil([&] { return *left == 2; }));
    ::close(writer);
}

// Files whose open never answers, as on a mount that stopped answering for them: the
// stand-in holds the worker in open() on a fifo, in the kernel, until the test writes
// to it.
class HungFiles {
  public:
    explicit HungFiles(const QTemporaryDir& dir) : fifo_(toPath(dir.filePath("stuck.fifo"))) {
        EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        const std::string fifo = fifo_;
        qtui::PictureWorkers::setFileSystemStandIn([fifo](const std::string& path) {
            if (path.find("hang") != std::string::npos) {
                int fd = ::open(fifo.c_str(), O_RDONLY);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        });
    }
    // The stuck workers come back (a writer lets every open go), and the process can
    // end.
    ~HungFiles() {
        qtui::PictureWorkers::setFileSystemStandIn(nullptr);
        int writer = -1;
        waitUntil(
            [&] {
                if (writer < 0) {
                    writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
                }
                return qtui::PictureWorkers::instance().stuck() == 0;
            },
            20000);
        if (writer >= 0) {
            ::close(writer);
        }
        EXPECT_EQ(qtui::PictureWorkers::instance().stuck(), 0);
    }

  private:
    std::string fifo_;
};

TEST_F(ViewReliabilityTest, HungFilesCostWhatTheyHoldNotTheWholeReading) {
    HungFiles hung(dir);
    std::vector<std::string> healthy;
    for (int i = 0; i < 10; ++i) {
        healthy.push_back(writeJpeg(QString("ok%1.jpg").arg(i), {40 + i, 30}, Qt::blue));
    }
    std::vector<std::string> hangs;
    for (int i = 0; i < 30; ++i) {
        hangs.push_back(writeJpeg(QString("hang%1.jpg").arg(i), {40, 30}, Qt::blue));
    }
    const int before = qtui::PictureWorkers::instance().stuck();
    // Stepped over quickly: each shows the placeholder once its worker is given up, and
    // nothing waits for it longer.
    for (const std::string& path : hangs) {
        control.Navigate2(path);
        QTest::qWait(100);
    }
    ASSERT_TRUE(waitUntil([&] { return view().settled() && completions > 0; }));
    // One worker at most per hung file, however often it is asked for; a file that hung
    // before answers at once.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(step(hangs[0]));
        EXPECT_EQ(naturalSize(), kPlaceholder);
    }
    EXPECT_LE(qtui::PictureWorkers::instance().stuck() - before, 30);
    // Every healthy picture, in the same folder, shows.
    for (std::size_t i = 0; i < healthy.size(); ++i) {
        SCOPED_TRACE(healthy[i]);
        ASSERT_TRUE(step(healthy[i]));
        EXPECT_EQ(naturalSize(), QSize(40 + int(i), 30));
        EXPECT_EQ(colourBox(settledShot(), Qt::blue).size(), QSize(40 + int(i), 30));
    }
}

TEST(ViewReliability, ProgramStepsOverAPictureSwappedForAFifo) {
    testing_support::TempDir dir;
    const std::string a = dir.path() + "/a.jpg", b = dir.path() + "/b.jpg",
                      c = dir.path() + "/c.jpg";
    for (const std::string& path : {a, b, c}) {
        QImage image(48, 36, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG"));
    }
    qt_test::ProgramPlatform<> p;
    auto form1 = std::make_unique<quadrivo::Form1>(p.platform);
    form1->start(a);
    auto holds = [&](const std::string& path, QSize natural) {
        return qt_test::viewShows(*form1, path, natural, kStepMs);
    };
    ASSERT_TRUE(holds(a, {48, 36}));

    ASSERT_EQ(::unlink(b.c_str()), 0);
    ASSERT_EQ(::mkfifo(b.c_str(), 0600), 0);
    form1->menuSAvanti_Click();
    EXPECT_EQ(form1->Slab[2].caption(), "Att=2");
    EXPECT_TRUE(holds(b, kPlaceholder)) << "the step was not handled within a second";
    form1->menuSAvanti_Click();
    EXPECT_EQ(form1->Slab[2].caption(), "FINE");
    EXPECT_TRUE(holds(c, {48, 36}));

    p.windows.detachAll();
    p.scheduler.detachAll();
}

TEST(ViewReliability, AfterAAndZInALargeFolderWithTheStripTheNextPictureIsDrawn) {
    // Enough pictures that the strip's page takes the user-interface thread for a good
    // while each time A or Z rebuilds it.
    testing_support::TempDir dir;
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QByteArray bytes = jpegBytes(image);
    auto name = [&](int i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "/p%05d.jpg", i);
        return dir.path() + buf;
    };
    for (int i = 0; i < 10000; ++i) {
        QFile file(QString::fromStdString(name(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    qt_test::ProgramPlatform<> p;
    auto form1 = std::make_unique<quadrivo::Form1>(p.platform);
    form1->start(name(100));
    ASSERT_TRUE(qt_test::viewShows(*form1, name(100), {32, 24}, 20000));
    form1->menuThumb_Click();
    auto* strip = dynamic_cast<qtui::BrowserWidget*>(form1->WebBrwT.engine());
    auto* view = dynamic_cast<qtui::BrowserWidget*>(form1->WebBrwI.engine());
    ASSERT_TRUE(strip != nullptr && view != nullptr);
    ASSERT_TRUE(waitUntil([&] { return strip->settled(); }));

    // When the picture is painted: the strip's page laid out afterwards keeps the test
    // from looking until then.
    std::string next;
    QElapsedTimer clock;
    std::optional<qint64> paintedAfter;
    bool stripWaited = false;
    QObject::connect(view, &qtui::BrowserWidget::picturesPainted, view, [&] {
        if (!paintedAfter && !next.empty() &&
            form1->WebBrwI.ReadyState() == browserview::kReadyStateComplete &&
            form1->WebBrwI.GetDocument().activeElement().innerHTML().find(
                browserview::fileUrl(next) + "\"WIDTH=") != std::string::npos) {
            paintedAfter = clock.elapsed();
            // The strip's new page, whose layout takes the user-interface thread, comes
            // after the picture, however long that layout takes on this machine.
            stripWaited = form1->WebBrwT.ReadyState() != browserview::kReadyStateComplete;
        }
    });
    for (int key : {65, 65, 65, 90, 90}) {
        SCOPED_TRACE(key == 65 ? "A" : "Z");
        next.clear();
        paintedAfter.reset();
        clock.start();
        form1->hostKeyDown(key, 0);
        next = form1->DoveShow.text();
        // The picture, at its size, drawn: never the placeholder.
        ASSERT_TRUE(qt_test::viewShows(*form1, next, {32, 24}, 20000)) << next;
        ASSERT_TRUE(waitUntil([&] { return view->settled() && paintedAfter.has_value(); }));
        const QImage shot = view->grab().toImage();
        EXPECT_EQ(colourBox(shot, Qt::darkGreen).size(), QSize(32, 24)) << next;
        EXPECT_TRUE(stripWaited) << "the strip's page was laid out before the picture";
        std::printf("[ drawn ] %s %lld ms after the key\n", next.c_str(),
                    static_cast<long long>(*paintedAfter));
        ASSERT_TRUE(waitUntil([&] { return strip->settled(); }));
    }
    p.windows.detachAll();
    p.scheduler.detachAll();
}

TEST(ViewReliability, ClosingEndsTheProcessWhileAWorkerIsStuckInTheKernel) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess helper;
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(QStringLiteral(QUADRIVO_VIEW_EXIT_HELPER), {dir.path()});
    ASSERT_TRUE(helper.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(waitUntil(
        [&] {
            out += helper.readAll();
            return out.contains("closing");
        },
        20000))
        << out.toStdString();
    QElapsedTimer clock;
    clock.start();
    // Finished already, or within a few seconds.
    bool ended = helper.state() == QProcess::NotRunning || helper.waitForFinished(5000);
    out += helper.readAll();
    if (!ended) {
        helper.kill();
        helper.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "still running 5 s after its window closed:\n" << out.toStdString();
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("stuck in the kernel: 2")) << out.toStdString();
    std::printf("[ ended ] %lld ms after the window closed\n", (long long)clock.elapsed());
}

}  // namespace
