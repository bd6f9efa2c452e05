// The mouse and the wheel over a browser view: clicks, panning by drag, zoom by the
// wheel with Ctrl, sideways scrolling with Shift.

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "qt/browser/browser_page.h"
#include "qt/browser/browser_widget.h"

namespace qtui {

void BrowserWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        dragging_ = false;
        pressAt_ = event->position().toPoint();
    }
    event->accept();
}

void BrowserWidget::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) || !control_.pansByDrag()) {
        return;
    }
    const QPoint at = event->position().toPoint();
    if (!dragging_) {
        // A hand that shakes a little while clicking still clicks.
        if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        dragging_ = true;
        // The page follows the pointer from where it was grabbed.
        dragAt_ = pressAt_;
        updateHandCursor();
    }
    const QPoint moved = at - dragAt_;
    dragAt_ = at;
    // Step by step rather than from the press: a page that changes under the drag (the
    // show moves on) is dragged on from where it is, not thrown to where the old one was.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
}

void BrowserWidget::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_) {
        return;
    }
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        updateHandCursor();
        return;
    }
    activeLink_ =
        shown_ ? linkAt(*shown_, event->position() + QPointF(shown_->scroll)) : std::nullopt;
    if (onclick) {
        try {
            // The answer only says whether to follow a link; the view never does.
            (void)onclick();
        } catch (...) {
            // A failure ends the program's handler, never the program.
        }
    }
}

bool BrowserWidget::pannable() const {
    return control_.pansByDrag() &&
           (horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0);
}

void BrowserWidget::updateHandCursor() {
    HandCursor wanted = HandCursor::None;
    if (pannable()) {
        wanted = dragging_ ? HandCursor::Closed : HandCursor::Open;
    }
    if (wanted == handCursor_) {
        return;
    }
    handCursor_ = wanted;
    switch (wanted) {
        case HandCursor::None:
            viewport()->unsetCursor();
            break;
        case HandCursor::Open:
            viewport()->setCursor(Qt::OpenHandCursor);
            break;
        case HandCursor::Closed:
            viewport()->setCursor(Qt::ClosedHandCursor);
            break;
    }
}

void BrowserWidget::wheelEvent(QWheelEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && control_.onZoom) {
        event->accept();
        zoomByWheel(*event);
        return;
    }
    zoomTurn_ = 0;
    if (modifiers & Qt::ShiftModifier) {
        scrollSideways(*event);
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void BrowserWidget::zoomByWheel(const QWheelEvent& event) {
    // One step per notch (120), whether the turn comes in one event or, from a touchpad,
    // in many small ones. The zoom follows the wheel itself, not the desktop's choice of
    // scrolling direction.
    long long turn = event.angleDelta().y();
    if (event.inverted()) {
        turn = -turn;
    }
    if (turn == 0) {
        return;
    }
    // Turning back starts afresh: what was turned the other way is no step.
    if ((zoomTurn_ > 0) != (turn > 0)) {
        zoomTurn_ = 0;
    }
    constexpr int kNotch = 120;
    // However large a turn one event reports, it makes a few steps, not thousands.
    constexpr long long kMostTurn = 10LL * kNotch;
    zoomTurn_ = int(std::clamp(zoomTurn_ + turn, -kMostTurn, kMostTurn));
    const int steps = zoomTurn_ / kNotch;
    zoomTurn_ -= steps * kNotch;
    if (steps == 0) {
        return;
    }
    try {
        control_.raiseZoom(steps);
    } catch (...) {
        // A failure ends the program's handler, never the program.
    }
}

void BrowserWidget::scrollSideways(QWheelEvent& event) {
    // The wheel's turn goes to the horizontal scroll bar, without the Shift that would
    // make it scroll a page at a time; a wheel that already turns sideways stays so.
    const QPoint angle = event.angleDelta();
    const bool turnsSideways = std::llabs(angle.x()) > std::llabs(angle.y());
    auto along = [turnsSideways](QPoint p) {
        return turnsSideways ? QPoint(p.x(), 0) : QPoint(0, p.y());
    };
    QWheelEvent sideways(event.position(), event.globalPosition(), along(event.pixelDelta()),
                         along(angle), event.buttons(), event.modifiers() & ~Qt::ShiftModifier,
                         event.phase(), event.inverted(), event.source(), event.pointingDevice());
    QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
    event.setAccepted(sideways.isAccepted());
}

}  // namespace qtui
