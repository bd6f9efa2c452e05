// The picture in the image view is drawn from device pixels: under QT_SCALE_FACTOR=2 a
// picture shown 50 pixels wide is decoded to 100 device pixels, not decoded to 50 and
// enlarged. ctest runs this at scale 1 and at scale 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "../asan_options.h"
#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "qt/qt_platform.h"
#include "qt/window_binding.h"

namespace {

// Neighbouring device pixels of the picture that go from black to white.
int sharpSteps(const QImage& image) {
    int steps = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 1; x < image.width(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y))) > 200) {
                ++steps;
            }
        }
    }
    return steps;
}

// Pixels of the grey that one-pixel stripes average to.
int greyPixels(const QImage& image) {
    int grey = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            grey += g > 80 && g < 180 ? 1 : 0;
        }
    }
    return grey;
}

}  // namespace

TEST(DevicePixels, AScaledPictureIsDecodedAtTheSizeItIsDrawnInDevicePixels) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 100 x 100, one-pixel columns black and white.
    QImage stripes(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            stripes.setPixel(x, y, x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("a.bmp")).toStdString();
    ASSERT_TRUE(stripes.save(QString::fromStdString(path), "BMP"));

    qtui::QtPlatform platform;
    {
        quadrivo::Form1 form(platform.get());
        form.start(path);
        QWidget* view = platform.windowSystem().binding(form)->widgetFor(form.WebBrwI);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return form.Slab[1].caption() == "Tot=1" && form.WebBrwI.ReadyState() == 4; },
            10000));
        // The page shows the picture at half its size, as the zoom and the fit write it.
        form.WebBrwI.GetDocument().activeElement().setInnerHTML(
            "<IMG src=\"" + browserview::fileUrl(path) + "\" WIDTH=50 HEIGHT=50>");

        const qreal ratio = view->devicePixelRatioF();
        const int side = static_cast<int>(50 * ratio);
        QImage grab;
        // At scale 2: 100 device pixels from the 100-pixel picture keep every stripe
        // (99 black-white steps a row). At scale 1: 50 pixels average them to grey.
        const int sharpWanted = side * (side - 1) * 9 / 10;
        const bool drawn = QTest::qWaitFor(
            [&] {
                grab = view->grab().toImage();
                return ratio >= 2 ? sharpSteps(grab) >= sharpWanted
                                  : greyPixels(grab) >= side * side * 9 / 10;
            },
            20000);
        const char* out = std::getenv("QUADRIVO_SCREENSHOT_DIR");
        if (out != nullptr) {
            QDir().mkpath(QString::fromLocal8Bit(out));
            grab.save(QStringLiteral("%1/image-view-scale%2.png")
                          .arg(QString::fromLocal8Bit(out))
                          .arg(ratio));
        }
        EXPECT_TRUE(drawn) << "device pixel ratio " << ratio << ": " << sharpSteps(grab)
                           << " sharp steps, " << greyPixels(grab) << " grey pixels";
        EXPECT_EQ(grab.size(), view->size() * ratio);
        if (ratio < 2) {
            EXPECT_LT(sharpSteps(grab), side);
        }
        platform.shutdown();
    }
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
