/*
 * Two inputs drive a report of the window's state: a repeating timer and a notifier on standard
 * input. Both end in the same writing step, which rebuilds the whole text from the widgets and the
 * control model and touches the file only when that text differs from the last one. Command bytes
 * gather in a buffer until a newline completes a line, which is then run at once.
 */
#include "qt/test_report.h"

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSaveFile>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "forms/controls.h"

namespace qtui {

// The caller owns the result. The report keeps a reference to the form and a plain pointer to the
// window, so both must outlive it.
std::unique_ptr<TestReport> TestReport::fromEnvironment(const forms::Window& form,
                                                        QWidget* window) {
    const QString path = qEnvironmentVariable("QUADRIVO_TEST_REPORT");
    if (path.isEmpty() || window == nullptr) {
        return nullptr;
    }
    return std::make_unique<TestReport>(form, window, path);
}

TestReport::TestReport(const forms::Window& form, QWidget* window, QString path)
    : form_(form), window_(window), path_(std::move(path)) {
    // Polled rather than hooked into the controls: the report stays outside the program.
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { write(); });
    timer_.start();
    input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(input_.get(), &QSocketNotifier::activated, this, [this] { readCommands(); });
}

void TestReport::write() {
    const qreal ratio = window_->devicePixelRatioF();
    std::string text;
    text += "platform=" + QGuiApplication::platformName().toStdString() + "\n";
    // A label that is not found still gets its line, with nothing after the equals sign; a widget
    // missing from the list further down gets no line at all.
    for (int i = 1; i <= 3; ++i) {
        text += "Slab" + std::to_string(i) + "=" + caption("Slab", i) + "\n";
    }
    text += "labelShow=" + caption("labelShow") + "\n";
    text += "window=" + std::to_string(window_->width()) + "x" + std::to_string(window_->height()) +
            "\n";
    text += "devicePixelRatio=" + QString::number(ratio).toStdString() + "\n";
    text += "visible=" + std::string(window_->isVisible() ? "1" : "0") + "\n";
    text += "fullScreen=" + std::string(window_->isFullScreen() ? "1" : "0") + "\n";
    text += "desktopFileName=" + QGuiApplication::desktopFileName().toStdString() + "\n";
    text += "iconSizes=" + std::to_string(window_->windowIcon().availableSizes().size()) + "\n";
    // Where the program's own widgets lie, in device-independent pixels.
    for (const char* name : {"WebBrwI", "WebBrwT", "DoveShow", "FrameShow"}) {
        if (auto* w = window_->findChild<QWidget*>(QLatin1String(name))) {
            // Mapped to the top window, so a widget nested in a frame reports its place in the
            // window and not in that frame.
            const QRect g(w->mapTo(window_, QPoint(0, 0)), w->size());
            text += std::string(name) + "=" + std::to_string(g.x()) + "," + std::to_string(g.y()) +
                    "," + std::to_string(g.width()) + "x" + std::to_string(g.height()) + "\n";
        }
    }
    if (text == last_) {
        return;
    }
    last_ = text;
    // Written whole and renamed into place: a reader never sees half a report.
    QSaveFile file(path_);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.commit();
    }
}

std::string TestReport::caption(const std::string& name, int index) const {
    for (const forms::Control* control : form_.controls()) {
        // The kind is tested first because the cast below relies on it.
        if (control->kind() == forms::Kind::Label && control->name() == name &&
            control->index() == index) {
            return static_cast<const forms::Label*>(control)->caption();
        }
    }
    return {};
}

void TestReport::readCommands() {
    char buffer[512];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // At end of input the descriptor stays readable, so an enabled notifier would fire again
        // and again.
        input_->setEnabled(false);  // the test closed its end
        return;
    }
    pending_.append(buffer, static_cast<qsizetype>(n));
    // One read may end inside a line or hold several: "key Ret" waits here, and "urn\nclose\n"
    // after it runs "key Return", then "close".
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QString command = QString::fromUtf8(pending_.left(end)).trimmed();
        // Taken out before it runs, so a command that lets events run cannot meet its own line
        // again.
        pending_.remove(0, end + 1);
        run(command);
    }
}

void TestReport::run(const QString& command) {
    if (command.startsWith(QLatin1String("key "))) {
        const QKeySequence sequence = QKeySequence::fromString(command.mid(4));
        if (sequence.isEmpty()) {
            return;
        }
        const QKeyCombination combination = sequence[0];
        // Chosen once, so the release reaches the same widget even when the press moves the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window_;
        QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    } else if (command.startsWith(QLatin1String("grab "))) {
        // The window as it is drawn, in device pixels.
        window_->grab().toImage().save(command.mid(5));
    } else if (command == QLatin1String("close")) {
        window_->close();
    }
    // Sent events are handled before sendEvent returns, so this report already shows what their
    // handlers changed directly, without waiting for the timer.
    write();
}

}  // namespace qtui
