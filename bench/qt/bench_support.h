#pragma once

// What the Qt benchmarks share: waiting on the event loop, the stalls of the
// user-interface thread, and the program's answer to a completed image page.

#include <QByteArray>
#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "browserview/browser_view.h"

namespace bench {

// Runs the event loop until done answers true; false when timeoutMs pass first.
bool runUntil(const std::function<bool()>& done, int timeoutMs);

// The user-interface thread's longest stall since the last reset: the largest gap
// between ticks of a 1 ms timer.
class StallMeter {
  public:
    StallMeter();
    void reset();
    // The stall still under way counts too.
    double worstMs();

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

// What the program does when an image page completes: it reads the picture's natural
// size and writes the image markup at the size it draws, fitted into `view` while
// `fitted` holds. Counts the completed image pages in `completions`.
void drawAsTheProgramDoes(browserview::BrowserView& control, const bool& fitted, QSize view,
                          int& completions);

// A JPEG of width x height in squares of 50 pixels, each of its own colour: the decoders'
// benchmarks decode it.
QByteArray checkeredJpeg(int width, int height);

// Writes a file of the bytes in dir; its path.
std::string writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// The middle of the values (the upper one of an even count).
double median(std::vector<double> values);

}  // namespace bench
