/*
 * Carries text both ways between the model's text boxes and their Qt editors. Typing arrives in
 * the signal handlers set up by createWidget and goes on to userSetText if SignalOrigin counts it
 * as the user's. Model state goes out through the apply methods, which cast widget() to the type
 * createWidget made, so the two must agree. Text is written only where it differs, and the
 * multi-line box also puts the writing off while it is hidden.
 */
#include "qt/binders/text_box_binder.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <optional>

#include "qt/binders/conversions.h"
#include "qt/guarded.h"

namespace qtui {

// ---- single line

namespace {

// Keeps its selection while another control has the focus, as the program's text boxes
// do: the key handling moves the focus away and back during one key press, and a
// selection the user made must still be there for the key to replace.
class SelectionKeepingEdit : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void focusOutEvent(QFocusEvent* event) override {
        kept_.reset();
        // Read before the base handler runs, because QLineEdit clears the selection when the focus
        // goes to another widget.
        if (hasSelectedText()) {
            kept_ = Kept{text(), selectionStart(), selectionLength(), cursorPosition()};
        }
        QLineEdit::focusOutEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        // A click or Tab places the caret or selects as it always does.
        if (kept_ && event->reason() == Qt::OtherFocusReason && kept_->text == text()) {
            // A negative length puts the caret at the front of the selection. With start 1, length
            // 3 and the caret at 1, setSelection(4, -3) selects the same three characters and
            // leaves the caret at 1.
            if (kept_->cursor == kept_->start) {
                setSelection(kept_->start + kept_->length, -kept_->length);
            } else {
                setSelection(kept_->start, kept_->length);
            }
        }
        // Used or not, a kept selection lasts for one return of the focus, so an old one cannot
        // replace a caret the user has placed since.
        kept_.reset();
    }

  private:
    struct Kept {
        QString text;
        int start;
        int length;
        int cursor;
    };
    std::optional<Kept> kept_;
};

}  // namespace

LineTextBoxBinder::LineTextBoxBinder(forms::TextBox& box, SignalOrigin& origin)
    : ControlBinder(box, origin), box_(box) {}

QWidget* LineTextBoxBinder::createWidget(QWidget* parent) {
    auto* edit = new SelectionKeepingEdit(parent);
    // QLineEdit does not raise textEdited for setText; the check also holds back edits once the
    // window is closing.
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
    const QString text = shownLine(box_.text());
    // setText moves the caret to the end and clears the undo history, so an equal text must not be
    // written again.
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
    // Unlike textEdited, textChanged is also raised by setPlainText. A write from the model
    // therefore has to happen inside a ModelWriting scope, or it would come back as typing.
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
    // The late text goes in before the base class shows the widget, so the old text is not seen
    // first.
    if (box_.visible() && textStale_) {
        applyText();
    }
    ControlBinder::applyVisible();
}

void MultiLineTextBoxBinder::applyText() {
    // However many times the text changes while the box is hidden, it is laid out once, from the
    // model's text at the time of showing.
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
