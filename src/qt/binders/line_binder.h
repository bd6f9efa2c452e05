#pragma once

#include "forms/controls.h"
#include "qt/binders/control_binder.h"

namespace qtui {

// A line as a one-pixel QFrame from one end point to the other: horizontal or
// vertical, whichever way it is longer.
class LineBinder : public ControlBinder {
  public:
    LineBinder(forms::Line& line, SignalOrigin& origin);

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyGeometry() override;
    bool paint(QPalette& palette, const Colours& colours) const override;

  private:
    forms::Line& line_;
};

}  // namespace qtui
