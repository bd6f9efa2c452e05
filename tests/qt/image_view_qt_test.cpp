// The picture on real widgets: the timed show to its end, pausing by a click on the
// picture, full-screen mode and the way back, the ratio panel, an animated GIF, and
// screenshots of both modes.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"
#include "qt_test_support.h"
#include "support/doubles.h"

namespace {

using qt_test::kBackdrop;
using qt_test::saveShot;
using qt_test::writePicture;

// Every channel less than 40 away.
bool near(const QColor& a, const QColor& b) {
    return qt_test::near(a, b, 39);
}

class ImageViewQt : public qt_test::ProgramTest<> {
  protected:
    QAbstractScrollArea* view() { return widget<QAbstractScrollArea>(form1->WebBrwI); }
    std::string markup() { return form1->WebBrwI.GetDocument().activeElement().innerHTML(); }

    // Waits until the page of the picture at path is drawn at w x h.
    bool drawnAt(const std::string& path, int w, int h) {
        const std::string size = "WIDTH=" + std::to_string(w) + " HEIGHT=" + std::to_string(h);
        return QTest::qWaitFor(
            [&] {
                const std::string m = markup();
                return form1->WebBrwI.ReadyState() == browserview::kReadyStateComplete &&
                       m.find(browserview::fileUrl(path)) != std::string::npos &&
                       m.find(size) != std::string::npos;
            },
            5000);
    }

    // The view as painted, in its own pixels.
    QImage viewShot() { return view()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The bounding box of the pixels near `colour` in the painted view.
    QRect extentOf(const QColor& colour) {
        const QImage shot = viewShot();
        QRect box;
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); ++x) {
                if (near(shot.pixelColor(x, y), colour)) {
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        return box;
    }
    // Waits until the painted picture (its backdrop) spans width x height within a pixel.
    bool paintedAt(int width, int height) {
        return QTest::qWaitFor(
            [&] {
                const QRect box = extentOf(kBackdrop);
                return std::abs(box.width() - width) <= 2 && std::abs(box.height() - height) <= 3;
            },
            5000);
    }

    // The picture's page gets a click in the middle of the view.
    void clickPicture() {
        QWidget* vp = view()->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(vp->width() / 2, 60));
    }
};

TEST_F(ImageViewQt, ASlideshowAtOneSecondRunsToTheEnd) {
    std::vector<std::string> pictures;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        pictures.push_back(dir.path() + "/" + name);
        writePicture(pictures.back(), 160, 120);
    }
    start(pictures[0]);
    ASSERT_TRUE(drawnAt(pictures[0], 160, 120));
    ASSERT_EQ(labelText(form1->Slab[3]), QStringLiteral("Pausa"));

    // The user picks "1" in the interval box.
    auto* interval = widget<QComboBox>(form1->Pausa);
    interval->setFocus();
    QTest::keyClick(interval, Qt::Key_Home);
    ASSERT_EQ(form1->Pausa.text(), "1");
    EXPECT_EQ(form1->TempoSlide.interval(), 1000);
    EXPECT_EQ(labelText(form1->Slab[3]), QString());

    EXPECT_TRUE(QTest::qWaitFor([&] { return labelText(form1->Slab[2]) == "Att=2"; }, 5000));
    EXPECT_TRUE(drawnAt(pictures[1], 160, 120));
    EXPECT_TRUE(QTest::qWaitFor([&] { return labelText(form1->Slab[2]) == "FINE"; }, 5000));
    EXPECT_TRUE(drawnAt(pictures[2], 160, 120));
    // "FINE" stays for an interval, then the timer stops on the last picture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form1->TempoSlide.timerEnabled(); }, 5000));
    EXPECT_EQ(labelText(form1->Slab[2]), QStringLiteral("FINE"));
    EXPECT_EQ(labelText(form1->Slab[3]), QString());
    EXPECT_EQ(form1->showList.ShowAtt(), 3);
}

TEST_F(ImageViewQt, AClickOnThePicturePausesAndResumes) {
    const std::string a = dir.path() + "/a.jpg";
    writePicture(a, 160, 120);
    writePicture(dir.path() + "/b.jpg", 160, 120);
    start(a);
    ASSERT_TRUE(drawnAt(a, 160, 120));
    ASSERT_FALSE(form1->TempoSlide.timerEnabled());

    clickPicture();
    EXPECT_TRUE(form1->TempoSlide.timerEnabled());
    EXPECT_EQ(labelText(form1->Slab[3]), QString());
    clickPicture();
    EXPECT_FALSE(form1->TempoSlide.timerEnabled());
    EXPECT_EQ(labelText(form1->Slab[3]), QStringLiteral("Pausa"));
    EXPECT_EQ(form1->showList.ShowAtt(), 1);
}

TEST_F(ImageViewQt, FullScreenShowsTheBarsAndLeavingReloadsThePictureMaximised) {
    const std::string a = dir.path() + "/paesaggio.jpg";
    writePicture(a, 400, 300);
    start(a);
    ASSERT_TRUE(drawnAt(a, 400, 300));
    ASSERT_TRUE(paintedAt(400, 300));
    // Lowered by the padding for the maximised window's strip height: a page that
    // completed while the window was still taking its size would sit at the top.
    EXPECT_EQ(markup().rfind(quadrivo::padHtml(form1->thumbStrip.ThumbsH, 300), 0), 0u) << markup();
    EXPECT_EQ(form1->thumbStrip.ThumbsH, form1->innerHeight() - 60);
    saveShot(mainWindow().grab().toImage(), "image_view_windowed.png");

    binding().actionFor(form1->menuFit)->trigger();
    ASSERT_TRUE(form1->menuFit.checked());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return mainWindow().windowState() & Qt::WindowFullScreen; }, 5000));
    EXPECT_TRUE(mainWindow().isVisible());
    EXPECT_FALSE(mainWindow().menuBar()->isVisible());
    for (const forms::Control* c : std::initializer_list<const forms::Control*>{
             &form1->BarSu, &form1->BarGiu, &form1->BarDx}) {
        EXPECT_TRUE(binding().widgetFor(*c)->isVisible()) << c->name();
    }
    for (const forms::Control* c : std::initializer_list<const forms::Control*>{
             &form1->FraBot, &form1->FrameShow, &form1->Pausa}) {
        EXPECT_FALSE(binding().widgetFor(*c)->isVisible()) << c->name();
    }
    // The client area is the whole screen, and the view covers it where the program put
    // it: from the left edge, 10 pixels wider than the area, as high as it.
    const QSize screen = mainWindow().screen()->geometry().size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return binding().client()->size() == screen; }, 5000));
    EXPECT_EQ(form1->innerWidth(), screen.width());
    EXPECT_EQ(form1->innerHeight(), screen.height());
    const forms::Control& v = form1->WebBrwI;
    EXPECT_EQ(view()->geometry(), QRect(v.left(), v.top(), v.width(), v.height()));
    EXPECT_EQ(v.top(), 17);
    EXPECT_EQ(v.left(), 0);
    EXPECT_EQ(v.width(), screen.width() + 10);
    EXPECT_EQ(v.height(), screen.height());
    EXPECT_EQ(binding().widgetFor(form1->BarDx)->geometry(),
              QRect(screen.width() - 18, 0, 18, screen.height()));
    // The status line lies whole on the screen, on its bottom edge.
    EXPECT_EQ(binding().widgetFor(form1->BarGiu)->geometry(),
              QRect(1, screen.height() - 18, screen.width(), 18));

    // Only the reduce rule is on, and the picture fits: it keeps its size.
    ASSERT_TRUE(drawnAt(a, 400, 300));
    EXPECT_EQ(form1->WebBrwI.GetDocument().bgColor(), "#0000c0");
    const std::string line = "  Tot=1  FINE  paesaggio.jpg  (400x300 " +
                             quadrivo::formatRatio(1.0, p.locale.decimalSeparator()) + "%)     " +
                             form1->Slab[3].caption();
    EXPECT_EQ(form1->BarGiu.text(), line);
    EXPECT_EQ(widget<QLineEdit>(form1->BarGiu)->text().toStdString(), line);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shot = viewShot();
            return near(shot.pixelColor(4, shot.height() - 30), QColor(0, 0, 0xc0));
        },
        5000));
    EXPECT_TRUE(paintedAt(400, 300));
    // Below the top bar only the page shows: the path box's caption lies under the view.
    const QImage full = mainWindow().grab().toImage();
    int notPage = 0;
    for (int y = 20; y < 34; ++y) {
        for (int x = 0; x < 120; ++x) {
            notPage += near(full.pixelColor(x, y), QColor(0, 0, 0xc0)) ? 0 : 1;
        }
    }
    EXPECT_EQ(notPage, 0);
    saveShot(full, "image_view_full_screen.png");

    // Back: the ESC key's command.
    const std::size_t before = markup().size();
    form1->menuFit_Click();
    EXPECT_FALSE(form1->menuFit.checked());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return mainWindow().windowState() & Qt::WindowMaximized; }, 5000));
    EXPECT_FALSE(mainWindow().windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(mainWindow().isVisible());
    EXPECT_TRUE(mainWindow().menuBar()->isVisible());
    EXPECT_FALSE(binding().widgetFor(form1->BarGiu)->isVisible());
    EXPECT_TRUE(binding().widgetFor(form1->FraBot)->isVisible());
    // A fresh page, drawn windowed: white again, padded from the strip's height.
    ASSERT_TRUE(drawnAt(a, 400, 300));
    EXPECT_EQ(form1->WebBrwI.GetDocument().bgColor(), "#ffffff");
    EXPECT_NE(markup().size(), before);
    EXPECT_EQ(view()->geometry().topLeft(), QPoint(4, 40));
    EXPECT_TRUE(paintedAt(400, 300));
}

TEST_F(ImageViewQt, TheRatioPanelNarrowsThePictureOnScreen) {
    const std::string a = dir.path() + "/a.jpg";
    writePicture(a, 400, 300);
    start(a);
    ASSERT_TRUE(drawnAt(a, 400, 300));
    ASSERT_TRUE(paintedAt(400, 300));

    binding().actionFor(form1->menuRisoluzione)->trigger();
    ASSERT_TRUE(binding().widgetFor(form1->Risoluzione)->isVisible());
    QTest::mouseClick(widget<QCheckBox>(form1->Riso[6]), Qt::LeftButton);
    EXPECT_TRUE(widget<QCheckBox>(form1->Riso[6])->isChecked());
    EXPECT_FALSE(widget<QCheckBox>(form1->Riso[1])->isChecked());
    EXPECT_EQ(widget<QLineEdit>(form1->RisoAltro)->text(), QStringLiteral("1.78"));
    // 400 * 133 / 178 = 298.9
    EXPECT_TRUE(drawnAt(a, 299, 300));
    EXPECT_TRUE(paintedAt(299, 300));

    // A proportion typed into the box, over the selected one, then Enter: the present
    // width is rescaled, 299 * 178 / 160 = 332.6.
    auto* typed = widget<QLineEdit>(form1->RisoAltro);
    QTest::mouseClick(typed, Qt::LeftButton);
    typed->selectAll();
    QTest::keyClicks(typed, "1,6");
    EXPECT_EQ(typed->text(), QStringLiteral("1,6"));
    EXPECT_FALSE(widget<QPushButton>(form1->ChiudiRisoluzione)->isEnabled());
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(form1->imageView.RatioChoice, 160);
    EXPECT_TRUE(widget<QPushButton>(form1->ChiudiRisoluzione)->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>(form1->Riso[6])->isChecked());
    EXPECT_TRUE(drawnAt(a, 333, 300));
    EXPECT_TRUE(paintedAt(333, 300));

    QTest::mouseClick(widget<QPushButton>(form1->ChiudiRisoluzione), Qt::LeftButton);
    EXPECT_FALSE(binding().widgetFor(form1->Risoluzione)->isVisible());
}

TEST_F(ImageViewQt, AnAnimatedGifAnimates) {
    const std::string gif = dir.path() + "/anim.gif";
    const QColor red(255, 0, 0), green(0, 255, 0);
    std::ofstream(gif, std::ios::binary)
        << qt_test::animatedGif(120, 90, {red, green}, 10).toStdString();
    start(gif);
    ASSERT_TRUE(drawnAt(gif, 120, 90));
    auto centreIs = [&](const QColor& c) {
        return QTest::qWaitFor(
            [&] {
                const QRect box = extentOf(c);
                return box.width() > 100 && box.height() > 80;
            },
            5000);
    };
    // Each frame shows, again and again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(centreIs(red)) << round;
        EXPECT_TRUE(centreIs(green)) << round;
    }
}

}  // namespace
