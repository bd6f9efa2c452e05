#include "qt/caret_blink.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>
#include <QTimer>

namespace qtui {

namespace {

bool hasCaret(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
           qobject_cast<const QTextEdit*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           (qobject_cast<const QComboBox*>(w) != nullptr &&
            static_cast<const QComboBox*>(w)->isEditable());
}

// Covered by the widgets above it, outside its window, or in a window not on screen.
bool unseen(const QWidget* w) {
    return !w->isVisible() || w->visibleRegion().isEmpty();
}

}  // namespace

CaretBlink::CaretBlink(QObject* parent)
    : QObject(parent), desktopFlashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        apply(now);
        // The focus often moves while the window is still being laid out; look again once
        // that is done.
        QTimer::singleShot(0, this, [this] { update(); });
    });
    update();
}

CaretBlink::~CaretBlink() {
    QGuiApplication::styleHints()->setCursorFlashTime(desktopFlashTime_);
}

void CaretBlink::update() {
    apply(QApplication::focusWidget());
}

void CaretBlink::apply(QWidget* focused) {
    const int wanted =
        focused != nullptr && hasCaret(focused) && unseen(focused) ? 0 : desktopFlashTime_;
    if (QGuiApplication::styleHints()->cursorFlashTime() != wanted) {
        QGuiApplication::styleHints()->setCursorFlashTime(wanted);
    }
}

}  // namespace qtui
