#pragma once

#include "forms/controls.h"
#include "qt/binders/control_binder.h"

namespace qtui {

// A check box as a QCheckBox. A click is the model's to decide: the box then shows the
// value the handler left.
class CheckBoxBinder : public ControlBinder {
  public:
    CheckBoxBinder(forms::CheckBox& check, SignalOrigin& origin);

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyText() override;
    bool paint(QPalette& palette, const Colours& colours) const override;

  private:
    forms::CheckBox& check_;
};

}  // namespace qtui
