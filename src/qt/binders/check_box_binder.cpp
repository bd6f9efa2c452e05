/*
 * Keeps a check box and its model in step: a user's click goes to the model first, and the widget
 * then shows whatever value the model ended up with.
 */
#include "qt/binders/check_box_binder.h"

#include <QCheckBox>

#include "qt/binders/conversions.h"
#include "qt/guarded.h"

namespace qtui {

CheckBoxBinder::CheckBoxBinder(forms::CheckBox& check, SignalOrigin& origin)
    : ControlBinder(check, origin), check_(check) {}

QWidget* CheckBoxBinder::createWidget(QWidget* parent) {
    auto* box = new QCheckBox(parent);
    QObject::connect(box, &QCheckBox::clicked, box, [this, box] {
        if (!origin().fromUser()) {
            return;
        }
        guarded([&] { check_.userClick(); });
        // Qt flips the box itself; the handler decides, and the box shows what the model
        // holds.
        SignalOrigin::ModelWriting writing(origin());
        // If the handler leaves the value at 0, the tick Qt has just set is taken away again.
        box->setChecked(check_.value() != 0);
    });
    return box;
}

void CheckBoxBinder::applyText() {
    auto* box = static_cast<QCheckBox*>(widget());
    box->setText(literalCaption(check_.caption()));
    // Any value but 0 shows as ticked, 2 just like 1. setChecked() does not emit clicked, so this
    // never reaches the click handler.
    box->setChecked(check_.value() != 0);
}

bool CheckBoxBinder::paint(QPalette& palette, const Colours& colours) const {
    setRoles(palette, colours.back, {QPalette::Window, QPalette::Button});
    setRoles(palette, colours.fore, {QPalette::WindowText});
    return colours.back.has_value();
}

}  // namespace qtui
