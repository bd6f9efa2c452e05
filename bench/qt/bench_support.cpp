/*
 * Drives a view or a window through the Qt event loop and times it, and makes the pictures the
 * decoders read. Waiting and stall measuring work together: runUntil lets events through, and the
 * meter's timer ticks among them, so a slow handler shows up as a late tick. The page handler also
 * runs from the browser view's completion callback.
 */
#include "bench_support.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

namespace bench {

// Asks done before looking at the time, so a condition that already holds succeeds even with a
// limit of 0. A handler that runs long is not interrupted and can overrun the limit.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

StallMeter::StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        qint64 now = clock_.nsecsElapsed();
        worst_ = std::max(worst_, now - last_);
        last_ = now;
    });
    // The clock must run before last_ is read from it, and last_ must be set before the first tick
    // measures its gap.
    clock_.start();
    last_ = clock_.nsecsElapsed();
    timer_.start();
}

void StallMeter::reset() {
    last_ = clock_.nsecsElapsed();
    worst_ = 0;
}

double StallMeter::worstMs() {
    // A tick that is still overdue has not reached worst_ yet, so the gap up to now is counted
    // here.
    worst_ = std::max(worst_, clock_.nsecsElapsed() - last_);
    return double(worst_) / 1e6;
}

// The handler keeps references to control, fitted and completions, so they must outlive it; a
// later change of fitted applies to the next page.
void drawAsTheProgramDoes(browserview::BrowserView& control, const bool& fitted, QSize view,
                          int& completions) {
    control.onDocumentComplete = [&control, &fitted, view, &completions](const std::string& url) {
        if (url == "about:blank") {
            return;
        }
        ++completions;
        browserview::Document& doc = control.GetDocument();
        browserview::ImageElement* image = doc.image(0);
        long long w = image != nullptr ? image->width() : 0;
        long long h = image != nullptr ? image->height() : 0;
        if (fitted && w > 0 && h > 0) {
            // The smaller ratio keeps the whole picture in view: 6000 x 4000 in 1912 x 1020 takes
            // 0.255 and becomes 1530 x 1020.
            double scale =
                std::min(double(view.width()) / double(w), double(view.height()) / double(h));
            w = std::llround(double(w) * scale);
            h = std::llround(double(h) * scale);
        }
        std::string tag = doc.activeElement().innerHTML();
        // Drops the tag's closing bracket so the size attributes can go inside it.
        tag.pop_back();
        doc.activeElement().setInnerHTML("<center>" + tag + "WIDTH=" + std::to_string(w) +
                                         " HEIGHT=" + std::to_string(h) + "></center>");
    };
}

QByteArray checkeredJpeg(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter p(&picture);
    for (int y = 0; y < height; y += 50) {
        for (int x = 0; x < width; x += 50) {
            p.fillRect(x, y, 50, 50, QColor((x / 50 * 37) % 256, (y / 50 * 59) % 256, 128));
        }
    }
    // Painting has to end before the image is encoded.
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "JPG").write(picture);
    return jpeg;
}

std::string writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // The file closes as f goes out of scope, so the bytes are flushed by the time the caller has
    // the path.
    return f.fileName().toStdString();
}

// Sorts its own copy, leaving the caller's order alone; needs at least one value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace bench
