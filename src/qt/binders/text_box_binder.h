#pragma once

#include "forms/controls.h"
#include "qt/binders/control_binder.h"

namespace qtui {

// A single-line text box as a QLineEdit. What the user types reaches the model as it
// is typed; a key press is the box's key-down event.
class LineTextBoxBinder : public ControlBinder {
  public:
    LineTextBoxBinder(forms::TextBox& box, SignalOrigin& origin);
    void keyPressed(int keyCode, int shift) override;

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyText() override;
    void applyStyle() override;
    bool paint(QPalette& palette, const Colours& colours) const override;

  private:
    forms::TextBox& box_;
};

// A multi-line text box as a QPlainTextEdit. A hidden box can hold megabytes (the
// thumbnail page text): its text is laid out only once the box is shown.
class MultiLineTextBoxBinder : public ControlBinder {
  public:
    MultiLineTextBoxBinder(forms::TextBox& box, SignalOrigin& origin);
    void keyPressed(int keyCode, int shift) override;

  protected:
    QWidget* createWidget(QWidget* parent) override;
    void applyVisible() override;
    void applyText() override;
    void applyStyle() override;
    bool paint(QPalette& palette, const Colours& colours) const override;

  private:
    forms::TextBox& box_;
    bool textStale_ = false;
};

}  // namespace qtui
