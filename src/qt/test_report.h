#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>
#include <string>

#include "mainwindow/form1.h"

class QWidget;

namespace qtui {

// For tests of the whole program where no screen reader can reach it (a headless
// Wayland compositor): with QUADRIVO_TEST_REPORT=path the program writes what its
// window shows to path, each time it changes, and takes commands from its standard
// input, one a line: "key Return" (or another Qt key name) types that key into the
// window as a user would, "grab FILE" saves the window as drawn, in device pixels,
// "close" closes the window as its close button does.
class TestReport : public QObject {
  public:
    // Nothing when the variable is not set.
    static std::unique_ptr<TestReport> fromEnvironment(quadrivo::Form1& form, QWidget* window);

    TestReport(quadrivo::Form1& form, QWidget* window, QString path);

  private:
    void write();
    void readCommands();
    void run(const QString& command);

    quadrivo::Form1& form_;
    QWidget* window_;
    QString path_;
    std::string last_;
    QTimer timer_;
    std::unique_ptr<QSocketNotifier> input_;
    QByteArray pending_;
};

}  // namespace qtui
