// The instructions page, the manager window and the closing on real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"
#include "setaside/form2.h"
#include "support/doubles.h"

namespace {

using testing_support::TempDir;

// The program with the real window system, timers and event pump, and scripted dialogs
// and message boxes, so no modal box stops a test.
struct QtTestPlatform {
    qtui::QtWindowSystem windows;
    platform::StdFileSystem files;
    testing_support::NoTrash trash;
    testing_support::ScriptedFileDialog fileDialog;
    testing_support::ScriptedMessageBox messages;
    qtui::QtEventPump events;
    platform::SteadyClock clock;
    qtui::QtScheduler scheduler;
    qtui::QtScreen screen;
    qtui::QtLocale locale;
    platform::Platform platform{files, trash,     fileDialog, messages, events,
                                clock, scheduler, screen,     locale,   windows};
};

void writePicture(const std::string& path, int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG")) << path;
}

// Counts the pixels of a screenshot area, one in 3 x 3, that pass a colour test.
template <class Test>
int countPixels(const QImage& shot, const QRect& area, Test&& test) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); y += 3) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); x += 3) {
            if (test(shot.pixelColor(x, y))) {
                ++n;
            }
        }
    }
    return n;
}

void saveShot(const QImage& shot, const char* name) {
    QDir().mkpath(QStringLiteral(QUADRIVO_TEST_OUTPUT_DIR));
    const QString file = QStringLiteral(QUADRIVO_TEST_OUTPUT_DIR "/") + QString::fromUtf8(name);
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
    std::printf("screenshot: %s\n", file.toLocal8Bit().constData());
}

class QtManagerTest : public ::testing::Test {
  protected:
    void TearDown() override {
        p.windows.detachAll();
        p.scheduler.detachAll();
        form1.reset();
    }

    void start(const std::optional<std::string>& file = std::nullopt) {
        form1 = std::make_unique<quadrivo::Form1>(p.platform);
        form1->start(file);
        QCoreApplication::processEvents();
    }

    qtui::WindowBinding& binding() { return *p.windows.binding(*form1); }
    QWidget* top() { return binding().topLevel(); }

    void pressKey(Qt::Key key) {
        QTest::keyClick(top()->windowHandle(), key);
        QCoreApplication::processEvents();
    }

    std::string imagePage() { return form1->WebBrwI.GetDocument().activeElement().innerHTML(); }

    TempDir dir;
    QtTestPlatform p;
    std::unique_ptr<quadrivo::Form1> form1;
};

TEST_F(QtManagerTest, F1ShowsTheInstructionsInTheImageViewAndTheNextF1TakesThemAway) {
    const std::string a = dir.path() + "/verde.jpg";
    writePicture(a, 320, 240, QColor(20, 160, 40));
    start(a);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return form1->WebBrwI.ReadyState() == browserview::kReadyStateComplete &&
                   imagePage().find(browserview::fileUrl(a)) != std::string::npos;
        },
        5000));
    const std::string picturePage = imagePage();
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top()));

    pressKey(Qt::Key_F1);
    ASSERT_TRUE(form1->menuHelpRegole.checked());
    EXPECT_EQ(imagePage(), form1->Info.text());
    EXPECT_FALSE(form1->menuFile.enabled());

    // The page is drawn: its red title and headings, on the view's white.
    QWidget* view = binding().widgetFor(form1->WebBrwI);
    const QRect area(view->mapTo(top(), QPoint(0, 0)), view->size());
    QImage shot;
    auto redText = [&] {
        shot = top()->grab().toImage();
        return countPixels(shot, area, [](QColor c) {
                   return c.red() > 180 && c.green() < 90 && c.blue() < 90;
               }) > 40;
    };
    EXPECT_TRUE(QTest::qWaitFor(redText, 5000));
    saveShot(shot, "instructions_page.png");

    pressKey(Qt::Key_F1);
    EXPECT_FALSE(form1->menuHelpRegole.checked());
    EXPECT_EQ(imagePage(), picturePage);
    EXPECT_TRUE(form1->menuFile.enabled());
    auto greenPicture = [&] {
        shot = top()->grab().toImage();
        return countPixels(shot, area, [](QColor c) {
                   return c.green() > 120 && c.red() < 80 && c.blue() < 90;
               }) > 1000;
    };
    EXPECT_TRUE(QTest::qWaitFor(greenPicture, 5000));
}

}  // namespace
