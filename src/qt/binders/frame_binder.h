#pragma once

#include "qt/binders/control_binder.h"

namespace qtui {

// A frame as a QFrame that paints its background, the parent of the controls inside it.
class FrameBinder : public ControlBinder {
  public:
    using ControlBinder::ControlBinder;

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyStyle() override;
    bool paint(QPalette& palette, const Colours& colours) const override;
};

}  // namespace qtui
