#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "forms/window.h"

class QWidget;

namespace qtui {

// For tests of the whole program where no screen reader can reach it (a headless
// Wayland compositor): with QUADRIVO_TEST_REPORT=path the program writes what its
// window shows to path, each time it changes, and takes commands from its standard
// input, one a line: "key Return" (or another Qt key name) types that key into the
// window as a user would, "grab FILE" saves the window as drawn, in device pixels,
// "close" closes the window as its close button does. It reads the labels it reports
// from the window's control model by their names, so it knows no window of the program.
class TestReport : public QObject {
  public:
    // Nothing when the variable is not set.
    static std::unique_ptr<TestReport> fromEnvironment(const forms::Window& form, QWidget* window);

    TestReport(const forms::Window& form, QWidget* window, QString path);

  private:
    void write();
    void readCommands();
    void run(const QString& command);
    // The caption of the window's label of that name (and index in its control array),
    // empty when the window has none.
    std::string caption(const std::string& name, int index = -1) const;

    const forms::Window& form_;
    QWidget* window_;
    QString path_;
    std::string last_;
    QTimer timer_;
    std::unique_ptr<QSocketNotifier> input_;
    QByteArray pending_;
};

}  // namespace qtui
