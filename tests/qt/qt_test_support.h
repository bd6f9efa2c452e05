#pragma once

// What the Qt tests share: the whole program on real widgets, the pictures they write,
// and the checks they make of screenshots.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/form1.h"
#include "platform/std_file_system.h"
#include "platform/steady_clock.h"
#include "qt/qt_services.h"
#include "qt/qt_window_system.h"
#include "qt/window_binding.h"
#include "support/doubles.h"

struct jpeg_compress_struct;

namespace qt_test {

// The program with the real window system, timers and event pump, and scripted dialogs
// and message boxes, so no modal box stops a test. Windows is the real window system or
// one derived from it that also records what it is asked.
template <class Windows = qtui::QtWindowSystem>
struct ProgramPlatform {
    Windows windows;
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

// Waits until the image view has the complete page of the picture at path.
bool viewHolds(quadrivo::Form1& form1, const std::string& path, int timeoutMs = 5000);
// Waits until the image view holds the picture at path, complete, at its natural size.
bool viewShows(quadrivo::Form1& form1, const std::string& path, QSize natural,
               int timeoutMs = 5000);

// The whole program on real widgets, over a temporary folder the test fills.
template <class Windows = qtui::QtWindowSystem>
class ProgramTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The widgets go while the model they show still exists.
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
    QMainWindow& mainWindow() { return *qobject_cast<QMainWindow*>(binding().topLevel()); }
    template <class W>
    W* widget(const forms::Control& c) {
        return qobject_cast<W*>(binding().widgetFor(c));
    }
    QString labelText(const forms::Label& label) { return widget<QLabel>(label)->text(); }

    bool viewHolds(const std::string& path) { return qt_test::viewHolds(*form1, path); }
    bool viewShows(const std::string& path, int w, int h) {
        return qt_test::viewShows(*form1, path, QSize(w, h));
    }

    testing_support::TempDir dir;
    ProgramPlatform<Windows> p;
    std::unique_ptr<quadrivo::Form1> form1;
};

// Runs the event loop until done answers true; false when timeoutMs pass first.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// Each channel of a within tolerance of b's.
bool near(QRgb a, const QColor& b, int tolerance);
bool near(const QColor& a, const QColor& b, int tolerance);
// The bounding box of the pixels of a shot near colour; empty when there are none.
QRect colourBox(const QImage& shot, const QColor& colour, int tolerance);

// A path as the file system spells it.
std::string toPath(const QString& s);
// The image as a JPEG file's bytes.
QByteArray jpegBytes(const QImage& image, int quality);
// A JPEG of w x h written by libjpeg itself, for what Qt's writer cannot make: pixels of
// `components` samples in the colour space `space` (a J_COLOR_SPACE), the compression set
// up further by `configure` after libjpeg's defaults, each row filled by `fill`.
QByteArray libjpegBytes(int w, int h, int components, int space,
                        const std::function<void(jpeg_compress_struct&)>& configure,
                        const std::function<void(int y, unsigned char* row)>& fill);
// A CMYK JPEG of w x h whose inks (cyan, magenta, yellow, black; 0 is none, 255 full)
// `inks` gives for each pixel, which Qt cannot write: with `adobe`, as Photoshop writes
// them (an Adobe segment, the inks stored inverted), otherwise plain (no Adobe segment).
using Inks = std::array<int, 4>;
QByteArray cmykJpeg(int w, int h, const std::function<Inks(int x, int y)>& inks, bool adobe,
                    bool progressive = false);
// What inks on white show without a profile: each ink takes its share of the light.
QColor inkColour(const Inks& inks);
// Writes a file of the bytes in dir; its path.
std::string writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// The colours of writePicture's pictures.
inline const QColor kBackdrop(30, 90, 200);
inline const QColor kBlock(230, 20, 20);
// A picture of the backdrop colour with a block of its own colour in its middle half,
// so a screenshot shows whether and where it is drawn.
void writePicture(const std::string& path, int w, int h, const char* format = "JPG");

// Qt writes no GIF, so the tests do: codes 8 bits wide (minimum code size 7) and a clear
// code every 100 pixels, so the code table never grows and nothing needs compressing.
// A GIF of one colour per row band.
QByteArray bandedGif(int w, int h);
// An animated GIF whose frames are each one colour of `colours`, shown `delayCs`
// hundredths of a second each, looping for ever.
QByteArray animatedGif(int w, int h, const std::vector<QColor>& colours, int delayCs);

// Saves a screenshot under the tests' output folder and says where.
void saveShot(const QImage& shot, const char* name);

}  // namespace qt_test
