/*
 * Draws a line control as a thin frame over the box its two end points span. The end points may
 * come in either order, as the geometry is worked out from their minimum and distance.
 */
#include "qt/binders/line_binder.h"

#include <QFrame>
#include <algorithm>
#include <cstdlib>

namespace qtui {

LineBinder::LineBinder(forms::Line& line, SignalOrigin& origin)
    : ControlBinder(line, origin), line_(line) {}

QWidget* LineBinder::createWidget(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    return line;
}

void LineBinder::applyGeometry() {
    auto* frame = static_cast<QFrame*>(widget());
    const int x = std::min(line_.x1(), line_.x2());
    const int y = std::min(line_.y1(), line_.y2());
    // Both ends count: x from 10 to 50 at one y gives 41 by 1, an HLine.
    const int w = std::abs(line_.x2() - line_.x1()) + 1;
    const int h = std::abs(line_.y2() - line_.y1()) + 1;
    frame->setFrameShape(w >= h ? QFrame::HLine : QFrame::VLine);
    frame->setGeometry(x, y, w, h);
}

bool LineBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.fore, {QPalette::WindowText});
    return false;
}

}  // namespace qtui
