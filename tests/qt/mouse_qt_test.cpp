// The mouse over the views on real widgets: a drag pans a picture larger than the view
// and is no click, the wheel with Ctrl zooms as + and - do, with Shift it scrolls
// sideways; the strip keeps its clicks and takes no zoom.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "qt_test_support.h"

namespace {

using qt_test::writePicture;

class MouseQt : public qt_test::ProgramTest<> {
  protected:
    QAbstractScrollArea* area(const browserview::BrowserView& view) {
        return widget<QAbstractScrollArea>(view);
    }
    QWidget* picture() { return area(form1->WebBrwI)->viewport(); }
    QPoint scroll() {
        return {area(form1->WebBrwI)->horizontalScrollBar()->value(),
                area(form1->WebBrwI)->verticalScrollBar()->value()};
    }
    std::string markup() { return form1->WebBrwI.GetDocument().activeElement().innerHTML(); }
    bool paused() {
        return !form1->TempoSlide.timerEnabled() && form1->Slab[3].caption() == "Pausa";
    }
    bool running() { return form1->TempoSlide.timerEnabled() && form1->Slab[3].caption().empty(); }

    // Starts the show on one picture of w x h and waits until its page is drawn at its
    // natural size (and, when it is larger than the view, until it can be scrolled).
    std::string open(int w, int h) {
        const std::string path = dir.path() + "/foto.jpg";
        writePicture(path, w, h);
        start(path);
        const std::string size = "WIDTH=" + std::to_string(w) + " HEIGHT=" + std::to_string(h);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return form1->WebBrwI.ReadyState() == browserview::kReadyStateComplete &&
                       markup().find(size) != std::string::npos;
            },
            5000));
        if (w > picture()->width()) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return area(form1->WebBrwI)->horizontalScrollBar()->maximum() > 0; }, 5000));
        }
        return path;
    }

    // One turn of the wheel over the middle of a view.
    static void wheel(QWidget* viewport, QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }

    // Presses at `from`, moves through `path` and releases where it ends.
    static void drag(QWidget* w, QPoint from, const std::vector<QPoint>& path) {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        for (QPoint to : path) {
            QTest::mouseMove(w, to);
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, path.empty() ? from : path.back());
    }

    static Qt::CursorShape cursorOf(QWidget* w) {
        return w->testAttribute(Qt::WA_SetCursor) ? w->cursor().shape() : Qt::ArrowCursor;
    }
};

TEST_F(MouseQt, ADragPansALargePictureWithTheGrabHandAndIsNoClick) {
    open(2400, 1800);
    ASSERT_TRUE(paused());
    QWidget* vp = picture();
    EXPECT_EQ(cursorOf(vp), Qt::OpenHandCursor);
    const QPoint middle(vp->width() / 2, vp->height() / 2);

    QTest::mousePress(vp, Qt::LeftButton, {}, middle);
    // Under the drag distance the page stays where it is.
    QTest::mouseMove(vp, middle + QPoint(-2, -1));
    EXPECT_EQ(scroll(), QPoint(0, 0));
    EXPECT_EQ(cursorOf(vp), Qt::OpenHandCursor);
    // Beyond it the page follows the pointer from where it was grabbed, both ways.
    QTest::mouseMove(vp, middle + QPoint(-150, -100));
    EXPECT_EQ(scroll(), QPoint(150, 100));
    EXPECT_EQ(cursorOf(vp), Qt::ClosedHandCursor);
    QTest::mouseMove(vp, middle + QPoint(-100, -60));
    EXPECT_EQ(scroll(), QPoint(100, 60));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, middle + QPoint(-100, -60));
    EXPECT_TRUE(paused()) << "a drag toggled the pause";
    EXPECT_EQ(cursorOf(vp), Qt::OpenHandCursor);
    EXPECT_EQ(scroll(), QPoint(100, 60));

    // A press that moves less than the drag distance is the click it always was.
    const int slack = QApplication::startDragDistance() - 1;
    drag(vp, middle, {middle + QPoint(slack / 2, 0), middle + QPoint(slack, 0)});
    EXPECT_TRUE(running());
    EXPECT_EQ(scroll(), QPoint(100, 60));
    drag(vp, middle, {});
    EXPECT_TRUE(paused());
}

TEST_F(MouseQt, OnAPictureThatFitsTheHandDoesNotShowAndADragIsStillNoClick) {
    open(160, 120);
    QWidget* vp = picture();
    EXPECT_EQ(cursorOf(vp), Qt::ArrowCursor);
    const QPoint middle(vp->width() / 2, vp->height() / 2);
    drag(vp, middle, {middle + QPoint(30, 0), middle + QPoint(60, 20)});
    EXPECT_TRUE(paused());
    EXPECT_EQ(scroll(), QPoint(0, 0));
    EXPECT_EQ(cursorOf(vp), Qt::ArrowCursor);
}

TEST_F(MouseQt, TheWheelWithCtrlZoomsAsPlusAndMinusDoOneStepPerNotch) {
    open(400, 300);
    QWidget* vp = picture();
    const std::string natural = markup();

    // What the keys give, from the natural size: + once, then - once.
    QTest::keyClick(&mainWindow(), Qt::Key_Plus);
    const std::string enlarged = markup();
    QTest::keyClick(&mainWindow(), Qt::Key_Minus);
    const std::string reduced = markup();
    ASSERT_NE(enlarged, natural);
    ASSERT_NE(reduced, enlarged);
    QTest::keyClick(&mainWindow(), Qt::Key_0);
    ASSERT_EQ(markup(), natural);

    // The show runs; a notch up is +, and pauses it as + does.
    drag(vp, QPoint(vp->width() / 2, vp->height() / 2), {});
    ASSERT_TRUE(running());
    wheel(vp, QPoint(0, 120), Qt::ControlModifier);
    EXPECT_EQ(markup(), enlarged);
    EXPECT_EQ(form1->imageView.CurW, 440);
    EXPECT_EQ(form1->imageView.CurH, 330);
    EXPECT_TRUE(paused());
    EXPECT_EQ(scroll(), QPoint(0, 0));
    // A notch down is -.
    wheel(vp, QPoint(0, -120), Qt::ControlModifier);
    EXPECT_EQ(markup(), reduced);
    QTest::keyClick(&mainWindow(), Qt::Key_0);

    // A touchpad's finer turns make a step once they add up to a notch; turning back
    // starts afresh.
    wheel(vp, QPoint(0, 40), Qt::ControlModifier);
    wheel(vp, QPoint(0, 40), Qt::ControlModifier);
    EXPECT_EQ(markup(), natural);
    wheel(vp, QPoint(0, -40), Qt::ControlModifier);
    wheel(vp, QPoint(0, 40), Qt::ControlModifier);
    wheel(vp, QPoint(0, 40), Qt::ControlModifier);
    EXPECT_EQ(markup(), natural);
    wheel(vp, QPoint(0, 40), Qt::ControlModifier);
    EXPECT_EQ(markup(), enlarged);
    // Two notches at once are two steps: 440 x 330, then 484 x 363, then 532 x 399.
    wheel(vp, QPoint(0, 240), Qt::ControlModifier);
    EXPECT_EQ(form1->imageView.CurW, 532);
    EXPECT_EQ(form1->imageView.CurH, 399);

    // A device that reports a wild turn in one event makes a few steps, not a hang.
    QTest::keyClick(&mainWindow(), Qt::Key_0);
    wheel(vp, QPoint(0, 120 * 100000), Qt::ControlModifier);
    const std::string wild = markup();
    QTest::keyClick(&mainWindow(), Qt::Key_0);
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(&mainWindow(), Qt::Key_Plus);
    }
    EXPECT_EQ(wild, markup());
}

TEST_F(MouseQt, TheWheelWithShiftScrollsSideways) {
    open(2400, 1800);
    QWidget* vp = picture();
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QPoint angle;
        int dx, dy;  // the sign of the move each way
    };
    const Case cases[] = {
        {Qt::NoModifier, QPoint(0, -120), 0, 1},     // down
        {Qt::ShiftModifier, QPoint(0, -120), 1, 0},  // right
        {Qt::ShiftModifier, QPoint(0, -120), 1, 0},
        {Qt::ShiftModifier, QPoint(0, 120), -1, 0},  // back left
        {Qt::NoModifier, QPoint(0, 120), 0, -1},     // up
    };
    for (const Case& c : cases) {
        const QPoint before = scroll();
        wheel(vp, c.angle, c.modifiers);
        const QPoint moved = scroll() - before;
        EXPECT_EQ((moved.x() > 0) - (moved.x() < 0), c.dx) << c.angle.y() << " " << moved.x();
        EXPECT_EQ((moved.y() > 0) - (moved.y() < 0), c.dy) << c.angle.y() << " " << moved.y();
    }
    // Notch by notch, not a page at a time.
    const QPoint before = scroll();
    wheel(vp, QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_LT(scroll().x() - before.x(), area(form1->WebBrwI)->horizontalScrollBar()->pageStep());
}

TEST_F(MouseQt, TheStripKeepsItsClicksAndTakesNoZoom) {
    const std::vector<QColor> colours = {QColor(220, 30, 30), QColor(30, 190, 40)};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(colours[i]);
        paths.push_back(dir.path() + "/foto" + std::to_string(i + 1) + ".jpg");
        ASSERT_TRUE(image.save(QString::fromStdString(paths.back()), "JPG", 95));
    }
    start(paths[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form1->showList.ShowTot() == 2; }, 5000));
    binding().topLevel()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(binding().topLevel()));
    QTest::keyClick(mainWindow().windowHandle(), Qt::Key_F2);
    QWidget* strip = area(form1->WebBrwT)->viewport();
    QRect second;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            second = qt_test::colourBox(strip->grab().toImage(), colours[1], 40);
            return second.width() > 20 && second.height() > 20;
        },
        5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form1->imageView.CurW == 400; }, 5000));
    const std::string page = markup();

    wheel(strip, QPoint(0, 120), Qt::ControlModifier);
    EXPECT_EQ(markup(), page);
    EXPECT_EQ(form1->imageView.CurW, 400);
    EXPECT_EQ(cursorOf(strip), Qt::ArrowCursor);

    // A press on the second thumbnail that wanders off and comes back is a click on it.
    drag(strip, second.center(), {second.center() + QPoint(0, 40), second.center()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return form1->showList.ShowAtt() == 2; }, 2000));
    EXPECT_EQ(form1->DoveShow.text(), paths[1]);
}

}  // namespace
