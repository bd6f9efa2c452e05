/*
 * Declares the binder that ties a model button to its widget, passing clicks one way and caption
 * and colours the other.
 */
#pragma once

#include "forms/controls.h"
#include "qt/binders/control_binder.h"

namespace qtui {

// A command button as a QPushButton.
class ButtonBinder : public ControlBinder {
  public:
    ButtonBinder(forms::Button& button, SignalOrigin& origin);

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyText() override;
    bool paint(QPalette& palette, const Colours& colours) const override;

  private:
    // Not owned: the model button must outlive this binder.
    forms::Button& button_;
};

}  // namespace qtui
