// The image box loads its picture on the picture workers, as the browser view does: a
// fifo, a lying header or a missing file leaves the box empty and the program answering;
// a big photo is decoded at the size drawn, or in the part the box shows.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <fstream>
#include <string>

#include "forms/controls.h"
#include "forms/window.h"
#include "qt/browser/picture_store.h"
#include "qt/qt_window_system.h"
#include "qt/window_binding.h"
#include "support/doubles.h"

namespace {

struct BoxWindow : forms::Window {
    BoxWindow() : forms::Window("Anteprima") {
        setGeometry(0, 0, 400 * 15, 300 * 15);
        box.setGeometry(0, 0, 200, 150);
    }
    forms::ImageBox box{this, nullptr, "Minia"};
};

const QColor kRed(220, 30, 30), kGreen(30, 200, 30), kBlue(30, 30, 220), kYellow(230, 230, 30);

// Four quadrants of their own colour.
QImage quadrants(QSize size, QColor topLeft = kRed) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    int w = size.width() / 2, h = size.height() / 2;
    p.fillRect(0, 0, w, h, topLeft);
    p.fillRect(w, 0, size.width() - w, h, kGreen);
    p.fillRect(0, h, w, size.height() - h, kBlue);
    p.fillRect(w, h, size.width() - w, size.height() - h, kYellow);
    return image;
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 30 && std::abs(a.green() - b.green()) <= 30 &&
           std::abs(a.blue() - b.blue()) <= 30;
}

class ImageBoxLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override { windows.attach(model); }
    void TearDown() override {
        windows.detachAll();
        qtui::waitForPictureWorkers();
    }

    QLabel* label() { return qobject_cast<QLabel*>(windows.binding(model)->widgetFor(model.box)); }
    QPixmap shown() { return label()->pixmap(); }

    // Setting the picture returns at once, whatever the file is.
    void show(const std::string& path) {
        QElapsedTimer clock;
        clock.start();
        model.box.setPicture(path);
        EXPECT_LT(clock.elapsed(), 1000) << path;
    }

    testing_support::TempDir dir;
    BoxWindow model;
    qtui::QtWindowSystem windows;
};

TEST_F(ImageBoxLoadingTest, FilesThatNameNoPictureLeaveTheBoxEmptyAndTheProgramAnswering) {
    const std::string good = dir.path() + "/buona.bmp";
    ASSERT_TRUE(quadrants({40, 30}).save(QString::fromStdString(good), "BMP"));
    const std::string fifo = dir.path() + "/attesa.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string lying = dir.path() + "/enorme.bmp";
    {
        // A header that claims 2147483647 x 2147483647 pixels.
        QByteArray b = QByteArray("BM") + QByteArray(12, '\0');
        b[10] = 54;
        const char info[] = {40,     0,      0,      0,    '\xff', '\xff', '\xff', 0x7f,
                             '\xff', '\xff', '\xff', 0x7f, 1,      0,      24,     0};
        b += QByteArray(info, sizeof info) + QByteArray(24 + 12, '\0');
        QFile f(QString::fromStdString(lying));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    const std::string cut = dir.path() + "/tagliata.jpg";
    std::ofstream(cut, std::ios::binary) << "\xFF\xD8\xFF\xE0 not really a jpeg";

    for (const std::string& bad : {fifo, lying, cut, dir.path() + "/assente.jpg"}) {
        SCOPED_TRACE(bad);
        show(good);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown().size() == QSize(40, 30); }, 10000));
        show(bad);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown().isNull(); }, 10000));
    }
    show(good);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown().isNull(); }, 10000));
    EXPECT_TRUE(near(shown().toImage().pixelColor(5, 5), kRed));
}

TEST_F(ImageBoxLoadingTest, BigPhotoIsDecodedAtTheSizeDrawnOrInThePartShown) {
    const std::string photo = dir.path() + "/foto.jpg";
    ASSERT_TRUE(quadrants({8000, 6000}).save(QString::fromStdString(photo), "JPG"));

    // Stretched into the box: all of it, at the box's size.
    model.box.setStretch(true);
    show(photo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().size() == QSize(200, 150); }, 20000));
    QImage whole = shown().toImage();
    EXPECT_TRUE(near(whole.pixelColor(50, 35), kRed));
    EXPECT_TRUE(near(whole.pixelColor(150, 35), kGreen));
    EXPECT_TRUE(near(whole.pixelColor(50, 110), kBlue));
    EXPECT_TRUE(near(whole.pixelColor(150, 110), kYellow));

    // Another at its own size: the box shows its top left corner, and only about that
    // much is decoded, not the whole photo.
    const std::string portrait = dir.path() + "/ritratto.jpg";
    ASSERT_TRUE(quadrants({6000, 8000}, kBlue).save(QString::fromStdString(portrait), "JPG"));
    model.box.setStretch(false);
    show(portrait);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !shown().isNull() && near(shown().toImage().pixelColor(5, 5), kBlue); },
        20000));
    EXPECT_GE(shown().width(), 200);
    EXPECT_GE(shown().height(), 150);
    EXPECT_LT(shown().width() * shown().height(), 1000 * 1000);
    EXPECT_TRUE(near(shown().toImage().pixelColor(195, 145), kBlue));
}

}  // namespace
