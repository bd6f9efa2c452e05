// A long flat page (the strip's) laid out in pieces of lines, each when it comes near the
// part in view: its height, its painting, its links and a page the program rewrites with
// a line less, against one document made of the whole page.

#include "qt/browser/browser_pieces.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser_view_fixture.h"
#include "browserview/file_url.h"
#include "qt/browser/line_blocks.h"
#include "qt/browser/page_markup.h"
#include "qt_test_support.h"

namespace {

using qt_test::colourBox;
using qt_test::thumbsPage;
using qt_test::waitUntil;

const QColor kMark(Qt::magenta);

// The height the whole page has as one document, as the view laid it out before it
// was cut into pieces.
long long oneDocumentHeight(const std::string& page, int width) {
    QTextDocument doc;
    doc.setTextWidth(width);
    doc.setHtml(QString::fromStdString(qtui::linesAsBlocks(qtui::prepareMarkup(page).html)));
    return static_cast<long long>(std::ceil(doc.documentLayout()->documentSize().height()));
}

class BrowserPiecesTest : public qt_test::BrowserViewFixture {
  protected:
    void SetUp() override {
        BrowserViewFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        widget->resize(105, 400);
        control.onDocumentComplete = [this](const std::string&) { ++completions; };
    }

    // `count` small pictures, grey but for the marked ones; one file is written per
    // colour and the names link to it, as a folder of copies would.
    std::vector<std::string> writeEntries(int count, const std::vector<int>& marked) {
        const std::string grey = writeJpeg("grigio.jpg", {8, 8}, QColor(90, 90, 90));
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            const std::string path =
                qt_test::toPath(dir.filePath(QString("foto %1.jpg").arg(i, 4, 10, QChar('0'))));
            const bool mark = std::find(marked.begin(), marked.end(), i) != marked.end();
            if (mark) {
                writeJpeg(QString("foto %1.jpg").arg(i, 4, 10, QChar('0')), {8, 8}, kMark);
            } else {
                EXPECT_EQ(::link(grey.c_str(), path.c_str()), 0);
            }
            paths.push_back(path);
        }
        return paths;
    }

    // Where the program scrolls the strip to show entry `index` (from 0) of `count`.
    void scrollToEntry(long long index, long long count) {
        const double height = static_cast<double>(doc().bodyScrollHeight());
        doc().scrollTo(0, static_cast<int>(static_cast<double>(index) * (height / double(count))));
    }

    // Scrolls through the whole page, a screen at a time, and back to the top.
    void scrollThroughAll() {
        for (long long y = 0; y <= doc().bodyScrollHeight(); y += 380) {
            doc().scrollTo(0, static_cast<int>(y));
            settledShot();
        }
        doc().scrollTo(0, 0);
    }

    void blankAndWait() {
        const int before = completions;
        control.Navigate2("about:blank");
        ASSERT_TRUE(waitUntil([&] { return completions > before; }, 10000));
    }

    int completions = 0;
};

TEST_F(BrowserPiecesTest, ALongFlatPageIsLaidOutNearTheViewWithTheHeightOfOneDocument) {
    const std::vector<std::string> paths = writeEntries(400, {});
    const std::string page = thumbsPage(paths);
    const long long whole = oneDocumentHeight(page, view().viewport()->width());
    ASSERT_GT(whole, 400 * 50);
    // Asked at once, as the program asks to scroll to its picture, even hidden with
    // nothing laid out but the page's ends: the lines not laid out yet count like those
    // that are.
    widget->hide();
    doc().activeElement().setInnerHTML(page);
    EXPECT_EQ(doc().bodyScrollHeight(), whole);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));

    const long long before = qtui::PagePieces::imports();
    doc().activeElement().setInnerHTML(page);
    EXPECT_EQ(doc().bodyScrollHeight(), whole);
    settledShot();
    const long long firstScreen = qtui::PagePieces::imports() - before;
    EXPECT_GT(firstScreen, 0);

    scrollThroughAll();
    const long long all = qtui::PagePieces::imports() - before;
    EXPECT_EQ(doc().bodyScrollHeight(), whole);
    EXPECT_LT(firstScreen * 3, all) << "the first screen imports a few pieces of " << all;
    EXPECT_EQ(doc().activeElement().innerHTML(), page);
}

// Pages of every length up to a few pieces, named so that no line's text ends a piece: each is
// cut only where a piece is full, and its length alone decides what the last piece holds.
TEST_F(BrowserPiecesTest, WhateverThePageLeavesForItsLastPieceItsHeightIsOneDocuments) {
    const std::string grey = writeJpeg("grigio.jpg", {8, 8}, QColor(90, 90, 90));
    const int width = view().viewport()->width();
    widget->hide();
    std::vector<int> renamed;  // how often each entry's name was changed
    for (int count = 8; count <= 140; ++count) {
        SCOPED_TRACE(count);
        renamed.resize(std::size_t(count), 0);
        std::vector<std::string> paths;
        std::string page;
        for (bool again = true; again;) {
            paths.clear();
            for (int i = 0; i < count; ++i) {
                paths.push_back(qt_test::toPath(
                    dir.filePath(QString("foto %1%2.jpg")
                                     .arg(i, 4, 10, QChar('0'))
                                     .arg(QString(renamed[std::size_t(i)], QChar('x'))))));
            }
            page = thumbsPage(paths);
            qtui::LineBlocks found;
            const std::string blocks = qtui::linesAsBlocks(page, &found);
            ASSERT_GE(found.bounds.size(), std::size_t(count) + 1);
            again = false;
            std::size_t entry = 0;
            for (std::size_t k = 0; k + 2 < found.bounds.size(); ++k) {
                const std::string_view line = std::string_view(blocks).substr(
                    found.bounds[k], found.bounds[k + 1] - found.bounds[k]);
                if (qtui::PagePieces::mayEnd(line)) {
                    ASSERT_GT(found.pictures[k], 0u) << "a line without a picture ends a piece";
                    ++renamed[entry];
                    again = true;
                }
                entry += found.pictures[k];
            }
        }
        for (const std::string& path : paths) {
            if (::access(path.c_str(), F_OK) != 0) {
                ASSERT_EQ(::link(grey.c_str(), path.c_str()), 0);
            }
        }
        doc().activeElement().setInnerHTML(page);
        EXPECT_EQ(doc().bodyScrollHeight(), oneDocumentHeight(page, width));
    }
}

TEST_F(BrowserPiecesTest, AThumbnailFarDownIsDrawnAndClickedWhereTheProgramScrollsTo) {
    const std::vector<int> marked = {0, 251, 399};
    const std::vector<std::string> paths = writeEntries(400, marked);
    doc().activeElement().setInnerHTML(thumbsPage(paths));
    int clicks = 0;
    doc().onclick = [&] {
        ++clicks;
        return false;
    };
    // Each in a piece laid out only when the view gets there.
    for (int entry : marked) {
        SCOPED_TRACE(entry);
        scrollToEntry(entry, 400);
        const QImage shot = settledShot();
        const QRect box = colourBox(shot, kMark, 40);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_NEAR(box.width(), 50, 2);
        EXPECT_NEAR(box.height(), 50, 2);
        // The entry's line starts at the top of the view: a blank line, then it.
        if (entry != 399) {
            EXPECT_LT(box.top(), 40);
        }
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, box.center());
        ASSERT_TRUE(doc().activeElement().value().has_value());
        EXPECT_EQ(*doc().activeElement().value(),
                  browserview::fileUrl(paths[static_cast<std::size_t>(entry)]));
        // Beside the thumbnail, no link.
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, QPoint(box.right() + 20, 5));
        EXPECT_FALSE(doc().activeElement().value().has_value());
    }
    EXPECT_EQ(clicks, 6);
}

TEST_F(BrowserPiecesTest, APageWrittenAgainWithALineLessShowsWhatAFreshOneShows) {
    std::vector<std::string> paths = writeEntries(400, {200, 203});
    const std::string page = thumbsPage(paths);
    doc().activeElement().setInnerHTML(page);
    scrollToEntry(200, 400);
    ASSERT_FALSE(colourBox(settledShot(), kMark, 40).isEmpty());

    // The key A as the program answers it: the page of the show without the picture,
    // written after a blank page.
    paths.erase(paths.begin() + 199);
    const std::string edited = thumbsPage(paths);
    blankAndWait();
    const long long before = qtui::PagePieces::imports();
    doc().activeElement().setInnerHTML(edited);
    scrollToEntry(199, 399);
    const QImage shot = settledShot();
    EXPECT_LE(qtui::PagePieces::imports() - before, 2) << "only the pieces around the change";
    EXPECT_EQ(doc().activeElement().innerHTML(), edited);

    // The same page in a view that never had the old one.
    browserview::BrowserView freshControl{nullptr, "WebBrwT"};
    std::unique_ptr<QWidget> fresh(qtui::createBrowserView(freshControl, nullptr, pictures));
    fresh->resize(widget->size());
    fresh->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fresh.get()));
    auto& freshView = *static_cast<qtui::BrowserWidget*>(fresh.get());
    freshControl.GetDocument().activeElement().setInnerHTML(edited);
    EXPECT_EQ(freshControl.GetDocument().bodyScrollHeight(), doc().bodyScrollHeight());
    freshControl.GetDocument().scrollTo(
        0, static_cast<int>(199.0 * (double(doc().bodyScrollHeight()) / 399.0)));
    ASSERT_TRUE(waitUntil([&] { return freshView.settled(); }, 20000));
    EXPECT_EQ(fresh->grab().toImage().convertToFormat(QImage::Format_RGB32), shot);

    // And both ends of the page, whose pieces came from the old one.
    for (long long entry : {0LL, 398LL}) {
        SCOPED_TRACE(entry);
        scrollToEntry(entry, 399);
        freshControl.GetDocument().scrollTo(
            0, static_cast<int>(double(entry) * (double(doc().bodyScrollHeight()) / 399.0)));
        const QImage edit = settledShot();
        ASSERT_TRUE(waitUntil([&] { return freshView.settled(); }, 20000));
        EXPECT_EQ(fresh->grab().toImage().convertToFormat(QImage::Format_RGB32), edit);
    }
}

TEST_F(BrowserPiecesTest, LinesTallerThanEstimatedNeverMoveWhatIsOnScreen) {
    // Short lines first, so the lines not laid out yet are estimated too short; each
    // picture a colour of its own, so a shot tells where the view is.
    std::vector<std::string> paths;
    std::string page = "<HTML><BODY>";
    for (int i = 0; i < 400; ++i) {
        const QColor colour = QColor::fromHsv((i * 37) % 360, 200, 120 + (i * 13) % 120);
        paths.push_back(writeJpeg(QString("c%1.jpg").arg(i), {8, 8}, colour));
        page += "<br><IMG src=\"" + paths.back() +
                "\" WIDTH=50 HEIGHT=" + std::to_string(i < 40 ? 10 : 60) + "><br>";
    }
    page += "</BODY></HTML>";
    // The view in the middle has the screen above it laid out already, and a scroll up
    // by almost a screen shows it; the next one brings in pieces not laid out yet.
    doc().activeElement().setInnerHTML(page);
    doc().scrollTo(0, static_cast<int>(doc().bodyScrollHeight() / 2));
    settledShot();
    const int height = view().viewport()->height();
    auto upByAlmostAScreen = [&] {
        doc().scrollTo(0, view().verticalScrollBar()->value() - (height - 100));
        settledShot();
        return view().viewport()->grab().toImage();
    };
    // At each step the top 100 pixels of the screen before are the bottom 100 of the new
    // one, also when the lines above were laid out on the way, taller than estimated.
    QImage before = upByAlmostAScreen();
    bool laidOut = false;
    for (int step = 0; step < 20 && !laidOut; ++step) {
        SCOPED_TRACE(step);
        const long long imports = qtui::PagePieces::imports();
        const QImage after = upByAlmostAScreen();
        laidOut = qtui::PagePieces::imports() > imports;
        EXPECT_EQ(after.copy(0, height - 100, 80, 100), before.copy(0, 0, 80, 100));
        before = after;
    }
    EXPECT_TRUE(laidOut) << "no piece was laid out on the way";
    // Once every line is laid out, the page is as tall as one document.
    scrollThroughAll();
    EXPECT_EQ(doc().bodyScrollHeight(), oneDocumentHeight(page, view().viewport()->width()));
}

TEST_F(BrowserPiecesTest, PagesThatAreNotFlatOrShortStayOneDocument) {
    const std::vector<std::string> paths = writeEntries(60, {});
    std::string lines;
    for (const std::string& path : paths) {
        lines += "<br><IMG src=\"" + browserview::escapeMarkup(path) + "\" WIDTH=50 HEIGHT=50><br>";
    }
    const std::string cases[] = {
        // A block element anywhere.
        "<HTML><BODY><p>Titolo</p>" + lines + "</BODY></HTML>",
        // A head that shows something, or styles every line.
        "<HTML><HEAD><STYLE>img { margin: 3px }</STYLE></HEAD><BODY>" + lines + "</BODY></HTML>",
        "<HTML>testo<BODY>" + lines + "</BODY></HTML>",
        // Too few lines to be worth cutting.
        thumbsPage({paths[0], paths[1], paths[2]}),
    };
    for (const std::string& page : cases) {
        SCOPED_TRACE(page.substr(0, 70));
        const long long before = qtui::PagePieces::imports();
        doc().activeElement().setInnerHTML(page);
        scrollThroughAll();
        EXPECT_EQ(qtui::PagePieces::imports() - before, 1);
        EXPECT_EQ(doc().bodyScrollHeight(), oneDocumentHeight(page, view().viewport()->width()));
    }
}

}  // namespace
