#include "qt/binders/text_box_binder.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "qt/binders/conversions.h"
#include "qt/guarded.h"

namespace qtui {

// ---- single line

LineTextBoxBinder::LineTextBoxBinder(forms::TextBox& box, SignalOrigin& origin)
    : ControlBinder(box, origin), box_(box) {}

QWidget* LineTextBoxBinder::createWidget(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString& text) {
        if (origin().fromUser()) {
            guarded([&] { box_.userSetText(text.toStdString()); });
        }
    });
    return edit;
}

void LineTextBoxBinder::keyPressed(int keyCode, int shift) {
    box_.userKeyDown(keyCode, shift);
}

void LineTextBoxBinder::applyText() {
    auto* edit = static_cast<QLineEdit*>(widget());
    const QString text = qs(box_.text());
    if (edit->text() != text) {
        edit->setText(text);
    }
}

void LineTextBoxBinder::applyStyle() {
    static_cast<QLineEdit*>(widget())->setFrame(box_.border());
}

bool LineTextBoxBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Base});
    setRoles(palette, colours.fore, {QPalette::Text});
    return false;
}

// ---- multi-line

MultiLineTextBoxBinder::MultiLineTextBoxBinder(forms::TextBox& box, SignalOrigin& origin)
    : ControlBinder(box, origin), box_(box) {}

QWidget* MultiLineTextBoxBinder::createWidget(QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, edit] {
        if (origin().fromUser()) {
            guarded([&] { box_.userSetText(edit->toPlainText().toStdString()); });
        }
    });
    return edit;
}

void MultiLineTextBoxBinder::keyPressed(int keyCode, int shift) {
    box_.userKeyDown(keyCode, shift);
}

void MultiLineTextBoxBinder::applyVisible() {
    if (box_.visible() && textStale_) {
        applyText();
    }
    ControlBinder::applyVisible();
}

void MultiLineTextBoxBinder::applyText() {
    if (!box_.visible()) {
        textStale_ = true;
        return;
    }
    textStale_ = false;
    auto* edit = static_cast<QPlainTextEdit*>(widget());
    const QString text = qs(box_.text());
    if (edit->toPlainText() != text) {
        edit->setPlainText(text);
    }
}

void MultiLineTextBoxBinder::applyStyle() {
    auto* edit = static_cast<QPlainTextEdit*>(widget());
    edit->setFrameShape(box_.border() ? QFrame::StyledPanel : QFrame::NoFrame);
    edit->setVerticalScrollBarPolicy(box_.verticalScrollBar() ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
    edit->setReadOnly(false);
}

bool MultiLineTextBoxBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Base});
    setRoles(palette, colours.fore, {QPalette::Text});
    return false;
}

}  // namespace qtui
