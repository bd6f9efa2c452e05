#include "qt/binders/label_binder.h"

#include <QFontMetrics>
#include <QLabel>

#include "qt/binders/conversions.h"

namespace qtui {

LabelBinder::LabelBinder(forms::Label& label, SignalOrigin& origin)
    : ControlBinder(label, origin), label_(label) {}

QWidget* LabelBinder::createWidget(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setMargin(0);
    label->setIndent(0);
    return label;
}

void LabelBinder::applyGeometry() {
    if (label_.autoSize()) {
        // The size follows the text in the model as well, so the program's layout (the
        // path box placed after the path label) reads the size the text really takes.
        const QFontMetrics metrics(widget()->font());
        const int w = metrics.horizontalAdvance(shownLine(label_.caption()));
        const int h = metrics.height();
        if (w != label_.width() || h != label_.height()) {
            label_.setGeometry(label_.left(), label_.top(), w, h);
            return;  // the change comes back here with the new size
        }
    }
    ControlBinder::applyGeometry();
}

void LabelBinder::applyAppearance() {
    ControlBinder::applyAppearance();
    // A new font takes another width for the same caption.
    applyGeometry();
}

void LabelBinder::applyText() {
    static_cast<QLabel*>(widget())->setText(shownLine(label_.caption()));
    if (label_.autoSize()) {
        applyGeometry();
    }
}

void LabelBinder::applyStyle() {
    static_cast<QLabel*>(widget())->setAlignment(toQAlignment(label_.alignment()));
}

bool LabelBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Window});
    setRoles(palette, colours.fore, {QPalette::WindowText});
    return colours.back.has_value() && !label_.transparent();
}

}  // namespace qtui
