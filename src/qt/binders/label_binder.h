#pragma once

#include "forms/controls.h"
#include "qt/binders/control_binder.h"

namespace qtui {

// A label as a plain-text QLabel. An auto-sized label sizes itself to its caption, in
// the model too.
class LabelBinder : public ControlBinder {
  public:
    LabelBinder(forms::Label& label, SignalOrigin& origin);

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyGeometry() override;
    void applyAppearance() override;
    void applyText() override;
    void applyStyle() override;
    bool paint(QPalette& palette, const Colours& colours) const override;

  private:
    forms::Label& label_;
};

}  // namespace qtui
