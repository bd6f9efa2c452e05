/*
 * Carries a control's state into its widget through virtual steps that each kind can override.
 * build must run first, since the other steps work on the widget it stores. applyAll then shows
 * the whole state, while apply routes one changed property to the same steps. Values flow from the
 * control to the widget; nothing is read back here.
 */
#include "qt/binders/control_binder.h"

#include <algorithm>

#include "qt/binders/conversions.h"

namespace qtui {

using forms::Property;

ControlBinder::ControlBinder(forms::Control& control, SignalOrigin& origin)
    : control_(control), origin_(origin) {}

void ControlBinder::build(QWidget* parent) {
    // widget() is still null while createWidget runs, so an override must use its own local
    // pointer.
    widget_ = createWidget(parent);
    QString name = qs(control_.name());
    // Index 0 is an array element too and adds "(0)"; a negative index leaves the bare name.
    if (control_.index() >= 0) {
        name += QStringLiteral("(%1)").arg(control_.index());
    }
    widget_->setObjectName(name);
}

void ControlBinder::applyAll() {
    // The font goes before the text, as an auto-sized label measures its caption with it. Items go
    // before the selection, which needs their rows.
    applyAppearance();
    applyText();
    applyItems(ItemsUpdate::Now);
    applyListIndex();
    applyPicture();
    widget_->setEnabled(control_.enabled());
    applyGeometry();
    applyVisible();
}

void ControlBinder::apply(forms::Property what) {
    switch (what) {
        case Property::Caption:
        case Property::Text:
        case Property::Value:
            applyText();
            break;
        case Property::Enabled:
            widget_->setEnabled(control_.enabled());
            break;
        case Property::Visible:
            applyVisible();
            break;
        case Property::Geometry:
            applyGeometry();
            break;
        case Property::Items:
            applyItems(ItemsUpdate::WhenDue);
            break;
        case Property::ListIndex:
            applyListIndex();
            break;
        case Property::Appearance:
            applyAppearance();
            break;
        case Property::Picture:
            applyPicture();
            break;
        case Property::Focus:
            widget_->setFocus(Qt::OtherFocusReason);
            break;
        case Property::Checked:
        case Property::Interval:
        case Property::WindowState:
            break;
    }
}

void ControlBinder::keyPressed(int, int) {}

void ControlBinder::applyGeometry() {
    widget_->setGeometry(control_.left(), control_.top(), std::max(0, control_.width()),
                         std::max(0, control_.height()));
}

void ControlBinder::applyVisible() {
    widget_->setVisible(control_.visible());
}

void ControlBinder::applyAppearance() {
    widget_->setToolTip(qs(control_.toolTip()));
    widget_->setFont(toQFont(control_.font()));
    applyStyle();
    // Starting from a fresh palette lets a colour the control no longer sets fall back to the
    // platform's.
    QPalette palette;
    const bool fill =
        paint(palette, Colours{toQColor(control_.foreColor()), toQColor(control_.backColor())});
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(fill);
}

bool ControlBinder::paint(QPalette&, const Colours& colours) const {
    return colours.back.has_value();
}

void ControlBinder::setRoles(QPalette& palette, const std::optional<QColor>& colour,
                             std::initializer_list<QPalette::ColorRole> roles) {
    if (colour) {
        for (QPalette::ColorRole role : roles) {
            palette.setColor(role, *colour);
        }
    }
}

}  // namespace qtui
