#include "qt/binders/frame_binder.h"

#include <QFrame>

namespace qtui {

QWidget* FrameBinder::createWidget(QWidget* parent) {
    auto* frame = new QFrame(parent);
    // A frame hides what lies below it (FrameShow covers DoveShow's edit area).
    frame->setAutoFillBackground(true);
    return frame;
}

void FrameBinder::applyStyle() {
    static_cast<QFrame*>(widget())->setFrameShape(control().border() ? QFrame::Box
                                                                     : QFrame::NoFrame);
}

bool FrameBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Window});
    setRoles(palette, colours.fore, {QPalette::WindowText});
    return true;
}

}  // namespace qtui
