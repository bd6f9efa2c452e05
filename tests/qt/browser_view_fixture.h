#pragma once

// One real browser view, on a picture pipeline of its own, shown at 640 × 480, with a
// folder for the test's pictures: the fixture of the tests that drive the view alone.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "browserview/browser_view.h"
#include "browserview/file_url.h"
#include "qt/browser/browser_widget.h"
#include "qt/browser/picture_pipeline.h"
#include "qt/browser/qt_browser_view.h"
#include "qt_test_support.h"

namespace qt_test {

// The thumbnail page as the program builds it: raw paths, & " < > as entities.
inline std::string thumbsPage(const std::vector<std::string>& paths) {
    std::string page = "<HTML><HEAD><TITLE>ORNELOT</TITLE></HEAD><BODY>";
    for (const std::string& path : paths) {
        std::string safe = browserview::escapeMarkup(path);
        page += "<br><A HREF=\"" + safe + "\" ><IMG src=\"" + safe + "\" WIDTH=50 HEIGHT=50><br>";
    }
    return page + "</BODY></HTML>";
}

class BrowserViewFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        widget.reset(qtui::createBrowserView(control, nullptr, pictures));
        widget->resize(640, 480);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }

    void TearDown() override {
        widget.reset();
        qtui::waitForPictureWorkers();
    }

    browserview::Document& doc() { return control.GetDocument(); }
    qtui::BrowserWidget& view() { return *static_cast<qtui::BrowserWidget*>(widget.get()); }

    std::string writeFile(const QString& name, const QByteArray& bytes) {
        return qt_test::writeFile(dir, name, bytes);
    }

    std::string writeJpeg(const QString& name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return writeFile(name, qt_test::jpegBytes(image, jpegQuality));
    }

    // The view once its newest page is on screen with every picture in view drawn.
    QImage settledShot() {
        EXPECT_TRUE(qt_test::waitUntil([&] { return view().settled(); }, 20000));
        return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    int jpegQuality = 90;
    QTemporaryDir dir;
    qtui::PicturePipeline pictures;
    browserview::BrowserView control{nullptr, "WebBrwI"};
    std::unique_ptr<QWidget> widget;
};

}  // namespace qt_test
