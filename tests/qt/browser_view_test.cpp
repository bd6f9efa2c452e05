// The real browser view on the offscreen platform, with pictures the tests generate.

#include "browserview/browser_view.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "browser_view_fixture.h"
#include "browserview/file_url.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/picture_store.h"
#include "qt/browser/qt_browser_view.h"
#include "qt_test_support.h"
#include "support/picture_bytes.h"

namespace {

using browserview::fileUrl;
using browserview::pathFromFileUrl;

using qt_test::toPath;

// What a wait is allowed here, and how far a colour may move through JPEG at the
// quality written here.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    // With no timeout given, a wait gets ten seconds; settledShot in the fixture allows itself
    // twenty, since it waits for decoded pixels as well.
    return qt_test::waitUntil(done, timeoutMs);
}
// A tolerance of 40 suits flat colours written at quality 95. Checks of the placeholder's greys
// pass 8 instead, because its fill and ink must not be taken for other colours.
bool near(QRgb a, QColor b, int tolerance = 40) {
    return qt_test::near(a, b, tolerance);
}
QRect colourBox(const QImage& shot, QColor colour, int tolerance = 40) {
    return qt_test::colourBox(shot, colour, tolerance);
}
QByteArray jpegBytes(const QImage& image) {
    // The quality is the one the fixture class below sets for writeJpeg, so pictures written
    // either way stay within the same default tolerance.
    return qt_test::jpegBytes(image, 95);
}

// An EXIF APP1 segment holding only the orientation tag (6: turn 90 degrees clockwise
// to show), put right after the start-of-image marker.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // The length 34 counts itself (2), the Exif header (6) and 26 bytes of TIFF: 8 of header, 2 of
    // entry count, 12 for the entry and 4 for the next-IFD offset. The two marker bytes are not
    // counted, so the array holds 36. The value is a SHORT at the start of its four-byte field:
    // orientation 6 is written 00 06 00 00. Adding an entry means changing both the length and the
    // entry count.
    const char app1[] = {'\xFF', '\xE1',
                         0x00,   0x22,  // APP1, 34 bytes
                         'E',    'x',
                         'i',    'f',
                         0x00,   0x00,  // Exif header
                         'M',    'M',
                         0x00,   0x2A,
                         0x00,   0x00,
                         0x00,   0x08,  // big-endian TIFF, IFD at 8
                         0x00,   0x01,  // one entry
                         0x01,   0x12,
                         0x00,   0x03,
                         0x00,   0x00,
                         0x00,   0x01,  // Orientation, SHORT, 1
                         0x00,   static_cast<char>(orientation),
                         0x00,   0x00,  // value
                         0x00,   0x00,
                         0x00,   0x00};  // no next IFD
    // The first two bytes are the start-of-image marker; the segment must follow them, ahead of
    // whatever the encoder wrote next.
    QByteArray out = jpeg.left(2);
    // The size is passed because the segment contains zero bytes: appended as a C string it would
    // end at the first of them, the third byte.
    out.append(app1, sizeof app1);
    out.append(jpeg.mid(2));
    return out;
}

// Adds a record of completed navigations to the plain view fixture. The callback is set on the
// control, not on the widget, so it goes on working when a test destroys the view and creates
// another on the same control.
class BrowserViewTest : public qt_test::BrowserViewFixture {
  protected:
    // Set in the constructor so that it holds before any test body calls writeJpeg, whose default
    // in the fixture is 90.
    BrowserViewTest() { jpegQuality = 95; }

    void SetUp() override {
        BrowserViewFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so the failure has to be
        // looked for here before going on.
        if (HasFatalFailure()) {
            return;
        }
        control.onDocumentComplete = [this](const std::string& url) {
            completions.push_back(url);
            // The state is read inside the callback, as the program would read it; by the time a
            // test looks, a later navigation could have changed it.
            readyStateAtCompletion.push_back(control.ReadyState());
            // Runs last, after both records are made, and still inside the completion, so a test
            // can look at the view at that very moment.
            if (atCompletion) {
                atCompletion();
            }
        };
    }

    // Compares counts instead of clearing the list, so earlier completions stay on record.
    // Whatever completion comes next ends the wait, so no other navigation should be pending when
    // this is called. A timeout fails the test but returns just from this helper: the caller goes
    // on, which is why callers check image(0) for null before using it.
    void navigateAndWait(const std::string& address) {
        std::size_t before = completions.size();
        control.Navigate2(address);
        ASSERT_TRUE(waitUntil([&] { return completions.size() > before; }));
    }

    std::vector<std::string> completions;
    // Entry k belongs to completions[k] for as long as a test clears neither list, or both.
    std::vector<int> readyStateAtCompletion;
    // Empty unless a test sets it. One that captures locals of the test must be taken away again
    // before they go out of scope.
    std::function<void()> atCompletion;
};

TEST_F(BrowserViewTest, NavigationCompletesFromTheEventLoopAndOnlyTheLatest) {
    std::string first = writeJpeg(QString::fromUtf8("prima città.jpg"), {300, 200}, Qt::red);
    std::string second = writeJpeg("seconda 100%#.jpg", {64, 48}, Qt::blue);

    control.Navigate2(first);
    // Asked before the event loop has run: the state changes within Navigate2 itself, while the
    // completion has to come later.
    EXPECT_EQ(control.ReadyState(), browserview::kReadyStateLoading);
    EXPECT_TRUE(completions.empty()) << "completion must never run inside Navigate2";
    ASSERT_TRUE(waitUntil([&] { return !completions.empty(); }));
    // The completion reports the address as it was given, a plain path, whereas the page written
    // for it names the picture by its file URL.
    EXPECT_EQ(completions, std::vector<std::string>{first});
    EXPECT_EQ(readyStateAtCompletion[0], browserview::kReadyStateComplete);
    EXPECT_EQ(doc().activeElement().innerHTML(), "<IMG src=\"" + fileUrl(first) + "\">");
    ASSERT_NE(doc().image(0), nullptr);
    EXPECT_EQ(doc().image(0)->width(), 300);
    EXPECT_EQ(doc().image(0)->height(), 200);
    EXPECT_EQ(doc().image(1), nullptr);

    // Clears the addresses alone; readyStateAtCompletion keeps the entry of the first load, so the
    // two lists no longer match by index from here on.
    completions.clear();
    control.Navigate2(first);
    // Called with no turn of the event loop in between, so the first navigation is replaced while
    // still loading and must not be reported.
    control.Navigate2(second);
    ASSERT_TRUE(waitUntil([&] { return !completions.empty(); }));
    // Whatever was still to come of the first has come by the time the workers are idle.
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    // Comparing the whole list catches both a late completion of the first address and a second
    // one for the same address.
    EXPECT_EQ(completions, std::vector<std::string>{second});
    EXPECT_EQ(doc().activeElement().innerHTML(), "<IMG src=\"" + fileUrl(second) + "\">");
    EXPECT_EQ(doc().image(0)->width(), 64);

    navigateAndWait("about:blank");
    EXPECT_EQ(doc().activeElement().innerHTML(), "");
    EXPECT_EQ(doc().image(0), nullptr);
    EXPECT_EQ(control.ReadyState(), browserview::kReadyStateComplete);
}

TEST_F(BrowserViewTest, NaturalSizeAndDrawingFollowTheExifOrientation) {
    // Stored 300 x 200, left half red and right half blue; orientation 6 shows it turned
    // clockwise: 200 x 300, red on top.
    QImage stored(300, 200, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    // The painter is a temporary that ends with the statement, so nothing is still painting on the
    // image when it is encoded below.
    QPainter(&stored).fillRect(0, 0, 150, 200, Qt::red);
    std::string plain = writeFile("plain.jpg", jpegBytes(stored));
    std::string turned = writeFile("turned.jpg", withExifOrientation(jpegBytes(stored), 6));

    struct Case {
        std::string path;
        int width, height;
        QSize redBox;
    } cases[] = {{plain, 300, 200, {150, 200}}, {turned, 200, 300, {200, 150}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        navigateAndWait(c.path);
        ASSERT_NE(doc().image(0), nullptr);
        EXPECT_EQ(doc().image(0)->width(), c.width);
        EXPECT_EQ(doc().image(0)->height(), c.height);
        QImage shot = settledShot();
        QRect red = colourBox(shot, Qt::red);
        QRect blue = colourBox(shot, Qt::blue);
        // The border between the halves, at 150, falls inside an 8-pixel JPEG block (18 × 8 =
        // 144), so compression can blur it; hence three pixels of slack on each side's size.
        EXPECT_NEAR(red.width(), c.redBox.width(), 3);
        EXPECT_NEAR(red.height(), c.redBox.height(), 3);
        EXPECT_NEAR(blue.width(), c.redBox.width(), 3);
        EXPECT_NEAR(blue.height(), c.redBox.height(), 3);
        // Sizes alone would also fit a turn the wrong way, anticlockwise, which puts red at the
        // bottom. The order of the colours tells the two apart.
        if (c.width < c.height) {
            EXPECT_LT(red.center().y(), blue.center().y());
        } else {
            EXPECT_LT(red.center().x(), blue.center().x());
        }
    }
}

TEST_F(BrowserViewTest, EveryOrientationIsDrawnWithOneBoxAndOneContent) {
    using namespace testing_support;
    // Stored 240 x 120 in four quadrants. Each file is drawn in the box its header gives,
    // turned as that header says: the same answer for the box and for the pixels, where
    // Qt's own reading of the file would turn the pixels otherwise.
    const QColor colours[] = {QColor(230, 20, 20), QColor(20, 200, 20), QColor(20, 20, 230),
                              QColor(230, 230, 20)};
    // Unequal sides show whether the box was turned, and four different quadrants tell all eight
    // orientations apart, the mirrored ones included, which two halves could not.
    QImage stored(240, 120, QImage::Format_RGB32);
    QPainter(&stored).fillRect(0, 0, 120, 60, colours[0]);
    QPainter(&stored).fillRect(120, 0, 120, 60, colours[1]);
    QPainter(&stored).fillRect(0, 60, 120, 60, colours[2]);
    QPainter(&stored).fillRect(120, 60, 120, 60, colours[3]);
    const QByteArray jpeg = jpegBytes(stored);
    const Bytes base(jpeg.begin(), jpeg.end());
    // Puts the given segments into the same encoded picture for every case, so the files differ in
    // their headers and not in their pixels.
    auto file = [&](const QString& name, const Bytes& segments) {
        const Bytes b = afterStart(base, segments);
        return writeFile(name,
                         QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
    };
    // Which stored quadrant shows in the shown picture's top-left, top-right, bottom-left
    // and bottom-right corner, for each orientation.
    const int quadrantAt[9][4] = {{},           {0, 1, 2, 3}, {1, 0, 3, 2},
                                  {3, 2, 1, 0}, {2, 3, 0, 1}, {0, 2, 1, 3},
                                  {2, 0, 3, 1}, {3, 1, 2, 0}, {1, 3, 0, 2}};
    struct Case {
        std::string path;
        int orientation;
    };
    std::vector<Case> cases;
    // The orientation serves directly as the row of quadrantAt; row 0 is there just to make the
    // numbers match.
    for (int o = 1; o <= 8; ++o) {
        cases.push_back({file(QString("ifd0-%1.jpg").arg(o),
                              segment(0xE1, exifBody({orientationTag(unsigned(o))}))),
                         o});
    }
    // The orientation 6 stands in the second list of tags, not the first, and must not count: the
    // picture is expected as stored.
    cases.push_back(
        {file("ifd1.jpg", segment(0xE1, exifBody({makeTag()}, {orientationTag(6)}))), 1});
    // Here another APP1 segment comes before the Exif one; the reading must go on past it and
    // still find the 6.
    cases.push_back(
        {file("xmp.jpg", segment(0xE1, xmpBody()) + segment(0xE1, exifBody({orientationTag(6)}))),
         6});
    // This file and the next carry a 6 that is not to be used, so they too are expected as stored.
    // Box and pixels must agree on that: honouring the tag in one of them alone would squash the
    // picture or put the wrong colours in the corners.
    cases.push_back({file("count2.jpg", segment(0xE1, exifBody({orientationTag(6, 3, 2)}))), 1});
    cases.push_back(
        {file("cut.jpg", segment(0xE1, exifBody({orientationTag(6)}, {}, true, 6))), 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        navigateAndWait(c.path);
        // Orientations 5 to 8 swap width and height, so the stored 240 x 120 is shown as 120 x
        // 240.
        const bool sideways = c.orientation >= 5;
        const QSize box = sideways ? QSize(120, 240) : QSize(240, 120);
        ASSERT_NE(doc().image(0), nullptr);
        EXPECT_EQ(doc().image(0)->width(), box.width());
        EXPECT_EQ(doc().image(0)->height(), box.height());
        const QImage shot = settledShot();
        QRect drawn;
        for (const QColor& colour : colours) {
            // Starting from a null rectangle, the union of the four colour boxes is the box of the
            // whole picture, wherever the page places it.
            drawn |= colourBox(shot, colour);
        }
        EXPECT_NEAR(drawn.width(), box.width(), 2);
        EXPECT_NEAR(drawn.height(), box.height(), 2);
        // Ten pixels in from each corner is clear of the outer edge and well inside the quadrant,
        // whose shorter side is 60.
        const QPoint inset(10, 10);
        const QPoint at[] = {drawn.topLeft() + inset, drawn.topRight() + QPoint(-10, 10),
                             drawn.bottomLeft() + QPoint(10, -10), drawn.bottomRight() - inset};
        for (int k = 0; k < 4; ++k) {
            // For orientation 6 the row is {2, 0, 3, 1}: the top left must show stored quadrant 2,
            // the blue bottom left, and the top right stored quadrant 0, the red top left, as a
            // clockwise turn brings them.
            EXPECT_TRUE(near(shot.pixel(at[k]), colours[quadrantAt[c.orientation][k]]))
                << "corner " << k;
        }
    }
}

TEST_F(BrowserViewTest, APictureIsReadByItsContentWhateverItsName) {
    // A PNG and a GIF saved under .jpg are shown, not the placeholder.
    QImage picture(90, 50, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    const QColor ink(0x60, 0x60, 0x60);  // the placeholder's frame
    navigateAndWait(writeFile("davvero-png.jpg", png));
    ASSERT_NE(doc().image(0), nullptr);
    EXPECT_EQ(doc().image(0)->width(), 90);
    EXPECT_EQ(doc().image(0)->height(), 50);
    QImage shot = settledShot();
    // An exact size, unlike in the JPEG tests: PNG loses nothing and the picture is drawn at its
    // natural size.
    EXPECT_EQ(colourBox(shot, Qt::blue).size(), QSize(90, 50));
    EXPECT_TRUE(colourBox(shot, ink, 8).isEmpty());

    navigateAndWait(writeFile("davvero-gif.jpg", qt_test::bandedGif(90, 50)));
    ASSERT_NE(doc().image(0), nullptr);
    EXPECT_EQ(doc().image(0)->width(), 90);
    EXPECT_EQ(doc().image(0)->height(), 50);
    shot = settledShot();
    // The GIF's own colours are not compared; it is enough that neither the placeholder's frame
    // nor its fill shows.
    EXPECT_TRUE(colourBox(shot, ink, 8).isEmpty());
    EXPECT_FALSE(near(shot.pixel(45, 25), QColor(0xc0, 0xc0, 0xc0), 8));
}

TEST_F(BrowserViewTest, CmykJpegsAreDrawnInTheirColoursWhetherStoredInvertedOrNot) {
    // Left half a red of magenta and yellow with some black, right half a cyan tint: the
    // colours a CMYK picture has on paper, without a profile.
    const qt_test::Inks left{0, 230, 200, 40}, right{150, 20, 0, 0};
    // The ink depends on the column alone: the first 100 of the 200 columns get the left one, at
    // every height.
    auto halves = [&](int x, int) { return x < 100 ? left : right; };
    const QColor leftColour = qt_test::inkColour(left), rightColour = qt_test::inkColour(right);
    const QColor fill(0xc0, 0xc0, 0xc0), ink(0x60, 0x60, 0x60);  // the placeholder
    for (bool adobe : {true, false}) {
        SCOPED_TRACE(adobe ? "Adobe" : "plain");
        const QByteArray bytes = qt_test::cmykJpeg(200, 120, halves, adobe);
        navigateAndWait(writeFile(adobe ? "adobe.jpg" : "piana.jpg", bytes));
        ASSERT_NE(doc().image(0), nullptr);
        EXPECT_EQ(doc().image(0)->width(), 200);
        EXPECT_EQ(doc().image(0)->height(), 120);
        QImage shot = settledShot();
        // Each half is found with a tolerance of 8, and then its centre, away from the blurred
        // border, is held to 4. Inks read the wrong way round would give colours far outside both.
        const QRect l = colourBox(shot, leftColour, 8), r = colourBox(shot, rightColour, 8);
        EXPECT_NEAR(l.width(), 100, 3);
        EXPECT_NEAR(l.height(), 120, 1);
        EXPECT_NEAR(r.width(), 100, 3);
        EXPECT_EQ(r.top(), l.top());
        // QRect::right() is the last column inside the rectangle, so the neighbouring half begins
        // one further on.
        EXPECT_NEAR(r.left(), l.right() + 1, 3);
        EXPECT_TRUE(near(shot.pixel(l.center()), leftColour, 4))
            << std::hex << shot.pixel(l.center());
        EXPECT_TRUE(near(shot.pixel(r.center()), rightColour, 4))
            << std::hex << shot.pixel(r.center());
    }
    // A plain one cut short inside its pixels: the placeholder in the picture's box, and
    // the view goes on.
    const QByteArray plain = qt_test::cmykJpeg(200, 120, halves, false);
    // Half the bytes still include the header, so the size is known to be 200 x 120 although the
    // pixels cannot be completed.
    navigateAndWait(writeFile("piana-tagliata.jpg", plain.left(plain.size() / 2)));
    ASSERT_NE(doc().image(0), nullptr);
    EXPECT_EQ(doc().image(0)->width(), 200);
    QImage shot = settledShot();
    const QRect box = colourBox(shot, ink, 8);
    EXPECT_EQ(box.size(), QSize(200, 120));
    // At the middle column, ten rows down, the sample is below the frame and far from the cross,
    // whose lines are near the sides at that height.
    EXPECT_TRUE(near(shot.pixel(box.center().x(), box.top() + 10), fill, 8));
    navigateAndWait(writeFile("piana-di-nuovo.jpg", plain));
    EXPECT_NEAR(colourBox(settledShot(), rightColour, 8).width(), 100, 3);
}

TEST_F(BrowserViewTest, InnerHtmlReadsBackExactlyAndImagesFollowTheNewMarkup) {
    std::string small = writeJpeg("small.jpg", {40, 30}, Qt::green);
    std::string large = writeJpeg("large.jpg", {90, 70}, Qt::green);
    // Between them these hold line ends in \r\n, entities, a missing blank, unclosed tags and
    // bytes that are not UTF-8. Passing the text through a QString and back would replace those
    // bytes, so it has to be kept as written.
    const std::string written[] = {
        "",
        "<br><br><center><IMG src=\"" + fileUrl(small) + "\"WIDTH=400 HEIGHT=300></center>",
        "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY><br><A HREF=\"/x/a &amp; b.jpg\" >"
        "<IMG src=\"/x/a &amp; b.jpg\" WIDTH=50 HEIGHT=50><br></BODY></HTML>",
        "<font color=red><h2><center>Istruzioni</center></h2></font>\r\nriga <b>uno</b>\r\n",
        "not UTF-8: \xff\xfe <IMG src=\"/nowhere/\xe9.jpg\"> & < > \" unclosed <A HREF=",
    };
    for (const std::string& html : written) {
        doc().activeElement().setInnerHTML(html);
        EXPECT_EQ(doc().activeElement().innerHTML(), html);
    }

    // Written markup reads its headers off the user-interface thread: the sizes follow
    // once the page has settled.
    doc().activeElement().setInnerHTML("<p>two</p><IMG src=\"" + small + "\"><IMG src=\"" + large +
                                       "\">");
    // Called for its wait; the picture it returns is not needed.
    settledShot();
    ASSERT_NE(doc().image(0), nullptr);
    EXPECT_EQ(doc().image(0)->width(), 40);
    EXPECT_EQ(doc().image(0)->height(), 30);
    ASSERT_NE(doc().image(1), nullptr);
    EXPECT_EQ(doc().image(1)->width(), 90);

    // No wait here: the list of images follows new markup at once, and what has to be waited for
    // is just the sizes.
    doc().activeElement().setInnerHTML("<b>no picture</b>");
    EXPECT_EQ(doc().image(0), nullptr);
}

TEST_F(BrowserViewTest, ImageMarkupDrawsThePictureAtItsWidthAndHeight) {
    // Natural 200 x 100; the markup asks for 400 x 300, written without a blank before
    // WIDTH as the program writes it.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(QColor(0, 170, 0));
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(230, 200, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(70, 20, 60, 60));
    }
    std::string path = writeFile("gatto.jpg", jpegBytes(picture));
    navigateAndWait(path);
    std::string html = doc().activeElement().innerHTML();
    // Drops the closing ">" of the page the navigation wrote, so that WIDTH comes straight after
    // the quote: <IMG src="..."WIDTH=400 HEIGHT=300>.
    html.pop_back();
    html = "<br><br><center>" + html + "WIDTH=400 HEIGHT=300></center>";
    doc().activeElement().setInnerHTML(html);
    EXPECT_EQ(doc().image(0)->width(), 200) << "images(0) keeps the natural size";

    QImage shot = settledShot();
    // The yellow disc lies wholly inside the green, so the outer box of the green is still that of
    // the picture.
    QRect green = colourBox(shot, QColor(0, 170, 0));
    EXPECT_NEAR(green.width(), 400, 2);
    EXPECT_NEAR(green.height(), 300, 2);
    EXPECT_NEAR(green.center().x(), widget->width() / 2, 3) << "centred";
    EXPECT_GT(green.top(), 20) << "lowered by the two line breaks";
    long long height = doc().bodyScrollHeight();
    // The page is not scrolled, so a row in the shot can be compared with a height in the page.
    // The upper limit allows some space below the picture but not a second one's worth.
    EXPECT_GE(height, green.bottom());
    EXPECT_LT(height, green.bottom() + 60);

    // Written outside the test's own folder, under a fixed name: it outlives the test for someone
    // to look at, and the next run overwrites it.
    QString png = QDir::temp().filePath("quadrivo_browser_view.png");
    ASSERT_TRUE(shot.save(png));
    std::cout << "[ screenshot ] " << png.toStdString() << std::endl;
}

TEST_F(BrowserViewTest, ClickOnAThumbnailReportsItsFileUrl) {
    // Each name has characters that need escaping in markup, in a URL or in both, so a path
    // escaped once too often or too seldom comes back different.
    const QString names[] = {"al mare.jpg", "100% vero.jpg", "n#1 .jpg", "a&b \"q\".jpg",
                             QString::fromUtf8("perché è così.jpg")};
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta, QColor(255, 140, 0)};
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(writeJpeg(names[i], {64, 64}, colours[i]));
    }
    // Narrow enough for one thumbnail to a line and tall enough for all five, so a single shot
    // gives every position without scrolling.
    widget->resize(105, 600);
    std::string page = qt_test::thumbsPage(paths);
    doc().activeElement().setInnerHTML(page);
    int clicks = 0;
    doc().onclick = [&] {
        ++clicks;
        // False refuses the link's own navigation, as checked at the end of the test.
        return false;
    };
    QImage shot = settledShot();

    int expectedClicks = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(paths[static_cast<std::size_t>(i)]);
        QRect box = colourBox(shot, colours[i]);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_NEAR(box.width(), 50, 2);
        // Anywhere on the picture: its left and right parts lie on either side of the
        // nearest cursor position.
        for (QPoint at :
             {box.topLeft() + QPoint(3, 3), box.center(), box.bottomRight() - QPoint(3, 3)}) {
            // A position found in the shot of the widget is used as one in the viewport, which
            // holds while the viewport begins at the widget's top left corner.
            QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, at);
            // Counting up by one for every click catches a click reported twice as well as one
            // lost.
            EXPECT_EQ(clicks, ++expectedClicks);
            auto value = doc().activeElement().value();
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(*value, fileUrl(paths[static_cast<std::size_t>(i)]));
            EXPECT_EQ(pathFromFileUrl(*value), paths[static_cast<std::size_t>(i)]);
        }
    }

    // Beside the pictures: a click, but on no link.
    QRect last = colourBox(shot, colours[4]);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, QPoint(last.right() + 20, 5));
    EXPECT_EQ(clicks, ++expectedClicks);
    // The last click on a thumbnail left a value behind; a click beside the links has to clear it,
    // not leave the old one to be read again.
    EXPECT_FALSE(doc().activeElement().value().has_value());
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, QPoint(10, last.bottom() + 80));
    EXPECT_EQ(clicks, ++expectedClicks);
    EXPECT_FALSE(doc().activeElement().value().has_value());

    // The answer false: the view stays on its page (a navigation would start from the
    // event loop, and complete once its header is read).
    QCoreApplication::processEvents();
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(doc().activeElement().innerHTML(), page);
}

TEST_F(BrowserViewTest, APageWrittenWhileHiddenAnswersAndShowsAsIfWrittenShown) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(writeJpeg(QString("h%1.jpg").arg(i), {64, 64}, colours[i]));
    }
    // Taller than the view: the scroll bar comes with the layout.
    widget->resize(105, 120);
    const std::string page = qt_test::thumbsPage(paths);
    doc().activeElement().setInnerHTML(page);
    const long long height = doc().bodyScrollHeight();
    const QImage reference = settledShot();
    // Takes the first page away, so that what the later shot shows cannot be left over from its
    // layout.
    doc().activeElement().setInnerHTML("");

    // Hidden, as the strip is until it is asked for: its page is laid out when needed.
    widget->hide();
    doc().activeElement().setInnerHTML(page);
    EXPECT_EQ(doc().activeElement().innerHTML(), page);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    // The whole shots are compared, so a scroll bar missing or lines broken at another width would
    // show too.
    EXPECT_EQ(settledShot(), reference);
    EXPECT_EQ(doc().bodyScrollHeight(), height);

    // Asked while hidden, it answers as laid out; a click on it once shown finds its link.
    widget->hide();
    doc().activeElement().setInnerHTML(page);
    // The question itself has to bring about the layout, since nothing has been painted since the
    // page was written.
    EXPECT_EQ(doc().bodyScrollHeight(), height);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    const QRect green = colourBox(settledShot(), Qt::green);
    ASSERT_FALSE(green.isEmpty());
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, green.center());
    ASSERT_TRUE(doc().activeElement().value().has_value());
    EXPECT_EQ(*doc().activeElement().value(), fileUrl(paths[1]));
}

TEST_F(BrowserViewTest, PicturesThatCannotBeDecodedShowThePlaceholder) {
    std::string good = writeJpeg("buona.jpg", {80, 60}, Qt::blue);
    QByteArray garbage("\xFF\xD8\xFF\xE0 this is not a picture at all");
    garbage.append(QByteArray(2000, '\x5a'));
    // Three ways to fail: a JPEG start followed by nonsense, an empty file, and a path at which no
    // file was written. Each navigation must still complete, with the placeholder's size as the
    // picture's.
    const std::string broken[] = {writeFile("rotta.jpg", garbage), writeFile("vuota.jpg", {}),
                                  toPath(dir.filePath("assente.jpg"))};
    // The placeholder: a grey box with a darker frame and cross over its whole size.
    const QColor fill(0xc0, 0xc0, 0xc0);
    const QColor ink(0x60, 0x60, 0x60);
    for (const std::string& path : broken) {
        SCOPED_TRACE(path);
        navigateAndWait(path);
        ASSERT_NE(doc().image(0), nullptr);
        EXPECT_EQ(doc().image(0)->width(), qtui::kPlaceholderWidth);
        EXPECT_EQ(doc().image(0)->height(), qtui::kPlaceholderHeight);
        QImage shot = settledShot();
        QRect box = colourBox(shot, ink, 8);
        EXPECT_EQ(box.width(), qtui::kPlaceholderWidth);
        EXPECT_EQ(box.height(), qtui::kPlaceholderHeight);
        EXPECT_TRUE(near(shot.pixel(box.center().x(), box.top() + 10), fill, 8));

        // The view goes on working.
        navigateAndWait(good);
        EXPECT_EQ(doc().image(0)->width(), 80);
        QRect blue = colourBox(settledShot(), Qt::blue);
        EXPECT_NEAR(blue.width(), 80, 2);
    }

    // A source that is not a local file is never fetched; it shows at the tag's size.
    doc().activeElement().setInnerHTML(
        "<IMG src=\"http://example.invalid/x.jpg\" WIDTH=70 "
        "HEIGHT=40>");
    QImage shot = settledShot();
    QRect box = colourBox(shot, ink, 8);
    EXPECT_EQ(box.width(), 70);
    EXPECT_EQ(box.height(), 40);
    // This box is 40 high, so the cross meets about 20 rows down; five rows below the top at the
    // middle column is still plain fill.
    EXPECT_TRUE(near(shot.pixel(box.center().x(), box.top() + 5), fill, 8));
}

TEST_F(BrowserViewTest, PreviousPictureStaysUntilTheNextIsDecoded) {
    std::string red = writeJpeg("1.jpg", {1200, 800}, Qt::red);
    std::string blue = writeJpeg("2.jpg", {1200, 800}, Qt::blue);
    navigateAndWait(red);
    ASSERT_FALSE(colourBox(settledShot(), Qt::red).isEmpty());

    QImage duringCompletion;
    // Grabs the view from inside the completion, when the new picture's header has been read but
    // its pixels are not yet there to draw.
    atCompletion = [&] { duringCompletion = widget->grab().toImage(); };
    navigateAndWait(blue);
    // The hook refers to a local of this test, which is gone by the time TearDown runs.
    atCompletion = nullptr;
    EXPECT_FALSE(colourBox(duringCompletion, Qt::red).isEmpty()) << "no empty flash";
    EXPECT_TRUE(colourBox(duringCompletion, Qt::blue).isEmpty());

    QImage after = settledShot();
    EXPECT_FALSE(colourBox(after, Qt::blue).isEmpty());
    EXPECT_TRUE(colourBox(after, Qt::red).isEmpty());
}

TEST_F(BrowserViewTest, LongStripDecodesOnlyWhatIsShownAndScrolls) {
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        // The last thumbnail alone is magenta, so seeing that colour means the end of the strip is
        // in view.
        paths.push_back(writeJpeg(QString("t%1.jpg").arg(i, 3, 10, QChar('0')), {8, 8},
                                  i == 299 ? QColor(Qt::magenta) : QColor(40, 40 + i % 150, 90)));
    }
    widget->resize(105, 400);
    // A running count that other tests have added to, so the differences are what is compared.
    long long before = qtui::decodesFinished();
    doc().activeElement().setInnerHTML(qt_test::thumbsPage(paths));
    QImage top = settledShot();
    // Lets decodes that were started but not needed for the shot finish, so that they are counted
    // too.
    qtui::waitForPictureWorkers();
    long long decoded = qtui::decodesFinished() - before;
    EXPECT_GT(decoded, 0);
    // An entry is over 50 pixels high, so about eight fit in 400; twelve leaves room for those
    // partly shown, against 300 in the page.
    EXPECT_LE(decoded, 12) << "only the thumbnails in view";
    EXPECT_TRUE(colourBox(top, Qt::magenta).isEmpty());

    long long height = doc().bodyScrollHeight();
    EXPECT_GT(height, 300 * 50);
    // The full height is further than the view can scroll; it has to stop at the end, with the
    // last thumbnail showing.
    doc().scrollTo(0, static_cast<int>(height));
    QImage bottom = settledShot();
    QRect last = colourBox(bottom, Qt::magenta);
    EXPECT_NEAR(last.width(), 50, 2);
    EXPECT_NEAR(last.height(), 50, 2);
    qtui::waitForPictureWorkers();
    // Two screens at twelve each: the jump to the end must not decode the thumbnails it passes
    // over.
    EXPECT_LE(qtui::decodesFinished() - before, 24);
}

TEST_F(BrowserViewTest, BackgroundColourIsPaintedAndReadBackUntilTheNextPage) {
    EXPECT_EQ(doc().bgColor(), "#ffffff");
    navigateAndWait("about:blank");
    doc().setBgColor("#0000c0");
    EXPECT_EQ(doc().bgColor(), "#0000c0");
    QImage shot = settledShot();
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 0xc0));
    // The far corner as well, since a blank page has no content there: the colour fills the view
    // and not just the text. No JPEG is involved, so the match is exact.
    EXPECT_EQ(shot.pixel(shot.width() - 5, shot.height() - 5), qRgb(0, 0, 0xc0));
    // A page loaded afresh starts from the default background.
    navigateAndWait("about:blank");
    EXPECT_EQ(doc().bgColor(), "#ffffff");
    shot = settledShot();
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0xff, 0xff, 0xff));
}

TEST_F(BrowserViewTest, DestroyedViewReportsNothingMore) {
    std::string path = writeJpeg("big.jpg", {2000, 1500}, Qt::red);
    control.Navigate2(path);
    // Destroyed before the event loop has had a turn, so the navigation is still under way.
    widget.reset();
    // The control outlives its view and must not keep pointing at it.
    EXPECT_EQ(control.engine(), nullptr);
    // Events and workers both get the chance to deliver a late completion before the list is found
    // empty.
    QCoreApplication::processEvents();
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    EXPECT_TRUE(completions.empty());

    // Again with a decode under way when the view goes.
    widget.reset(qtui::createBrowserView(control, nullptr, pictures));
    widget->resize(300, 300);
    widget->show();
    EXPECT_EQ(control.engine(), &view());
    navigateAndWait(path);
    // A paint asks for the picture's pixels: the decode is under way as the view goes.
    view().viewport()->repaint();
    widget.reset();
    ASSERT_TRUE(qtui::waitForPictureWorkers());
    EXPECT_EQ(control.engine(), nullptr);
    // The one entry is the navigation waited for above; the decode that ended after the view was
    // gone added none.
    EXPECT_EQ(completions.size(), 1u);
}

}  // namespace
