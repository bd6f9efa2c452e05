/*
 * Carries a push button's clicks to the model and the model's caption and colours to the widget.
 */
#include "qt/binders/button_binder.h"

#include <QPushButton>

#include "qt/binders/conversions.h"
#include "qt/guarded.h"

namespace qtui {

ButtonBinder::ButtonBinder(forms::Button& button, SignalOrigin& origin)
    : ControlBinder(button, origin), button_(button) {}

QWidget* ButtonBinder::createWidget(QWidget* parent) {
    auto* push = new QPushButton(parent);
    // Otherwise a button inside a dialog could become its default and answer Enter.
    push->setAutoDefault(false);
    // With the button as context the connection ends with it; the captured binder must live as
    // long.
    QObject::connect(push, &QPushButton::clicked, push, [this] {
        if (origin().fromUser()) {
            guarded([&] { button_.userClick(); });
        }
    });
    return push;
}

void ButtonBinder::applyText() {
    // The cast relies on createWidget() having made this widget.
    static_cast<QPushButton*>(widget())->setText(literalCaption(button_.caption()));
}

bool ButtonBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Button});
    setRoles(palette, colours.fore, {QPalette::ButtonText});
    return false;
}

}  // namespace qtui
